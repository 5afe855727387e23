// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole core on the in-process fake serial pair, over the real Linux list
// controls of a test folder tree.
#include <memory>
#include <string>

#include "core/kivro_core.h"
#include "core_options.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "real_file_system.h"
#include "recording_platform.h"
#include "sim/fake_world.h"

namespace kivro::test {

struct FakeWorldCore {
    sim::FakeWorld world;
    RecordingFace bars;
    MemorySettingsStore store;
    std::unique_ptr<platform::fs::FsDriveList> drives;
    std::unique_ptr<platform::fs::FsFolderList> folders;
    std::unique_ptr<platform::fs::FsFileList> files;
    std::unique_ptr<core::KivroCore> core;
    RecordingKeyInjector keys;  // the braille keyboard types here

    // Builds the lists on `volumes`, open at `folder`, and the core over them
    // (software handshake, `folder` as start folder); start-up is the caller's.
    void build_core(platform::fs::VolumeSource& volumes, const std::string& folder) {
        drives = std::make_unique<platform::fs::FsDriveList>(volumes, folder);
        folders = std::make_unique<platform::fs::FsFolderList>(*drives, folder);
        files = std::make_unique<platform::fs::FsFileList>(folder);
        core = std::make_unique<core::KivroCore>(core::PlatformBundle{world.pc_port(), world.pump(), world.clock(),
                                                                      bars, store, *drives, *folders, *files,
                                                                      real_file_system(), &keys});
        core->set_software_handshake(true);
        edit_options(*core, [&](settings::Options& o) { o.startpath = folder; });
    }
};

}  // namespace kivro::test
