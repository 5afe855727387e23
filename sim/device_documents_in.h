// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's side of documents coming from the PC: the memory query and its
// report, the reorganisation of the fixed memory, the decision to take or
// refuse a document, and the information and text blocks that follow. Every
// document it takes is kept with its device byte stream rebuilt, so tests can
// compare it byte for byte.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/codes.h"
#include "sim/device.h"

namespace kivro::sim {

struct ReceivedDocument {
    Bytes opening;             // bytes 0 to 65 of the opening block
    Bytes info;                // the information data, as many bytes as announced
    std::vector<Bytes> blocks; // every information and text block after the opening, bytes 0 to 65
    Bytes stream;              // the device byte stream of the text, cut to the announced length
    bool complete = false;     // the last text block (type 4) arrived, or nothing was to come

    std::int32_t announced_length() const;
    int mode() const { return opening.size() > kModeAt ? opening[kModeAt] : -1; }
    std::uint16_t info_value() const;
    // The name of a plain file (bytes 20 to 64), as UTF-8.
    std::string name() const;
    // The stream without its escape pairs: the text as the device shows it,
    // and the markers (position, code).
    Bytes text() const;
    std::vector<std::pair<std::int32_t, std::uint8_t>> markers() const;
};

class DocumentsIn {
public:
    // The memory report: free normal memory, fixed memory usable at once, fixed
    // memory a reorganisation adds (bytes).
    std::int32_t free_normal = 1 << 20;
    std::int32_t free_fixed = 1 << 20;
    std::int32_t reorganise_adds = 0;
    // How long a reorganisation takes, and the block that reports its end.
    int reorganise_ms = 2000;
    Bytes reorganise_done = Device::control(kAck);
    // Documents are taken while their announced length fits this memory (mode 0:
    // free_normal, mode 1: free_fixed); a taken document uses it up.
    bool refuse_all = false;

    // A fault in the middle of the next document the PC sends, at its block
    // number `copy_fault_block` (0 the opening block, then the information and
    // text blocks in order): the device's ack for it goes out with a byte
    // inverted or a byte left out, or the device falls silent instead of
    // acknowledging (until the faults are cleared). Struck once, then gone.
    enum class CopyFault { None, CorruptAck, DropAck, Silent };
    CopyFault copy_fault = CopyFault::None;
    int copy_fault_block = 0;
    int copy_faults_struck = 0;

    // Installs the handlers on the device.
    void install(Device& d);

    std::vector<ReceivedDocument> documents;
    int memory_queries = 0;
    int reorganisations = 0;
    int refusals = 0;
    // Blocks that came where the device did not expect them (a protocol fault).
    int unexpected = 0;

private:
    bool handle(Device& d, const Bytes& block);
    bool take_document(Device& d, const Bytes& block);
    bool take_block(Device& d, const Bytes& block);
    // The ack for block number k of the document being taken, with the
    // planned fault if it is due; false when the link failed or fell silent.
    bool acknowledge(Device& d, int k);

    bool in_document_ = false;
    std::int64_t info_left_ = 0;
};

}  // namespace kivro::sim
