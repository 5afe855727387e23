// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/copy_to_device.h"

#include <algorithm>
#include <limits>
#include <variant>

#include "phrases/phrases.h"
#include "transfer/kvi_format.h"

namespace kivro::transfer {

// The lambda holds its own copy of the context and speaks only while the link is active.
std::function<void()> spoken_wait_note(const TransferContext& ctx) {
    return [ctx] {
        if (ctx.channel.link_active()) ctx.speech.speak_text(phrases::kPleaseWait, 0);
    };
}

// docs_ is declared before streamer_, so it is built first and streamer_ can take it by reference.
CopyToDevice::CopyToDevice(const TransferContext& ctx, platform::FileList& files)
    : ctx_(ctx),
      files_(files),
      docs_(ctx.scan(), spoken_wait_note(ctx)),
      streamer_(ctx, docs_) {}

// converter_ is made before texts_, which refers to it. docs_ gets a raw pointer, and texts_ keeps
// ownership.
void CopyToDevice::use_child_processes(platform::ChildRunner& runner) {
    runner_ = &runner;
    converter_ = std::make_unique<DocumentConverter>(runner);
    texts_ = std::make_unique<DocumentTexts>(*converter_);
    docs_.use_document_texts(texts_.get());
}

// Nothing is told for a file that needed no conversion.
void CopyToDevice::tell_conversion(const std::string& name, const FileCheck& check) {
    if (!check.converted) return;
    // The sandbox state is looked at once per object, after the first converted file, and only
    // when a runner was given.
    if (!sandbox_told_ && runner_ != nullptr) {
        sandbox_told_ = true;
        const platform::ChildSandbox sandbox = runner_->sandbox();
        if (sandbox == platform::ChildSandbox::NotInstalled || sandbox == platform::ChildSandbox::CannotRun)
            ctx_.events.tell(platform::ConvertersWithoutSandbox{sandbox == platform::ChildSandbox::CannotRun});
    }
    // A failed conversion is reported here, which is why announce_file_info then stays silent.
    if (!check.converted->ok()) tell_not_converted(ctx_, name, *check.converted);
}

// Clamps to ±INT32_MAX before narrowing, so 5,000,000,000 is spoken as 2147483647 instead of
// wrapping.
void CopyToDevice::say_number(std::int64_t n) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    ctx_.speech.speak_number(static_cast<std::int32_t>(std::clamp<std::int64_t>(n, -kMax, kMax)), 0);
}

int CopyToDevice::count_marked() const {
    int marked = 0;
    for (int i = 0, n = files_.count(); i < n; ++i)
        if (files_.selected(i)) ++marked;
    return marked;
}

int CopyToDevice::mark_current_file() {
    const int current = files_.index();
    // A current entry outside the list marks nothing, so the result can be zero.
    if (count_marked() == 0 && current >= 0 && current < files_.count()) files_.set_selected(current, true);
    return count_marked();
}

bool CopyToDevice::query_memory(std::int32_t& g, std::int32_t& o, std::int32_t& v) {
    // The report itself is not acknowledged. A failure is left to the key
    // command's closing exchange, which finds a dead device.
    link::Message reply;
    // KeepLink leaves the link standing on failure, and this returns false.
    if (ctx_.channel.request(link::encode_memory_query(), reply, link::timeout::kMemoryReport,
                             link::OnFailure::KeepLink) != link::Outcome::Ok)
        return false;
    const auto* report = std::get_if<link::MemoryReport>(&reply);
    if (report == nullptr) return false;
    g = report->normal;
    o = report->fixed;
    v = report->fixed_by_reorganising;
    return true;
}

// Mode 0 needs texts plus control to fit in normal memory g. Mode 1 needs texts to fit in the
// fixed memory o plus the memory that reorganising frees, v.
CopyRequest CopyToDevice::request_copy(int mode) {
    docs_.restart_wait_note(3.0);  // the first "bitte warten" after 2 s
    mark_current_file();

    // Need of the marked files in device memory: texts and control information.
    std::int64_t texts = 0, control = 0;
    int found = 0;
    const int count = files_.count();
    for (int j = 0; j < count; ++j) {
        if (files_.selected(j)) {
            const std::string name = files_.item(j);
            ctx_.events.tell(platform::CheckingFile{name});
            const FileCheck check = docs_.check_file(folder() / name);
            // Said now, before the question, and again when the copy passes it by.
            tell_conversion(name, check);
            if (check.kind != FileKind::Unusable) {
                ++found;
                // Each usable file needs its size plus 16 text bytes. A document adds 12 control
                // bytes per unit of info_value, while any other file adds 13 more text bytes and
                // 10 control bytes. For example, a 2000-byte plain file gives texts 2029 and
                // control 10.
                texts += std::int64_t{check.size} + 16;
                if (check.kind == FileKind::Document) {
                    control += 12 * std::int64_t{check.info_value};
                } else {
                    texts += 13;
                    control += 10;
                }
            }
        }
        // Runs after every list entry, marked or not, so a stop or lost link is noticed during a
        // long analysis.
        ctx_.link_clock.pump().do_events();
        if (ctx_.stop.stopping() || !ctx_.channel.link_active()) return CopyRequest::Broken;
    }

    std::int32_t g = 0, o = 0, v = 0;
    if (!query_memory(g, o, v)) return CopyRequest::Broken;

    if (mode == 1) {
        // This only warns; the save is still offered.
        if (g < control) say(phrases::kTooLittleMemory);
        // Example: with o=10000, v=5000 and texts=12000, a reorganisation is needed but the save
        // goes on. With texts=16000 it is refused, and 16 kilobytes needed (16000/1024+1) and 14
        // free (15000/1024) are spoken.
        fix_reorg_needed = texts > o;
        if (std::int64_t{o} + v < texts) {
            say(phrases::kTooLittleFixedMemory);
            say_number(texts / 1024 + 1);
            say(phrases::kKilobytesNeeded);
            say_number((std::int64_t{o} + v) / 1024);
            say(phrases::kKilobytesFree);
            return CopyRequest::NotPossible;
        }
    } else if (g < texts + control) {
        say(phrases::kTooLittleMemoryForCopy);
        say_number((texts + control) / 1024 + 1);
        say(phrases::kKilobytesNeededForCopy);
        say_number(g / 1024);
        say(phrases::kKilobytesFree);
        return CopyRequest::NotPossible;
    }

    ctx_.events.tell(platform::LinkStatus{platform::LinkState::Up});
    // The count is spoken before the zero check, so zero files are announced too.
    ctx_.speech.speak_file_count(static_cast<std::int16_t>(std::min(found, 32767)));
    if (found == 0) {
        say(phrases::kFoundNothingToReceive);
        return CopyRequest::NotPossible;
    }
    say(mode == 1 ? phrases::kAskSave : phrases::kAskCopy);
    say(phrases::kYesNoCancel);
    return CopyRequest::Asked;
}

bool CopyToDevice::reorganise_fixed_memory() {
    if (ctx_.channel.send_acknowledged(link::control_block(link::kReorganise), link::timeout::kBlockOut,
                                       link::timeout::kAck) != link::Outcome::Ok) {
        ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::Transmission});
        say(phrases::kTransmissionError);
        return false;
    }
    ctx_.events.tell(platform::ReorganisingFixedMemory{});
    // The device reports the end with one block, whatever it holds; up to
    // about 436 s.
    link::Message done;
    // A single receive ends the wait, whatever the block holds.
    if (ctx_.channel.receive(done, link::timeout::kReorganised) != link::Outcome::Ok) {
        ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::ReorganiseFailed});
        say(phrases::kReorganiseBroken);
        return false;
    }
    return true;
}

// Only a failed reorganisation returns Broken. A transfer that breaks off still ends with Done and
// the summary.
CopyResult CopyToDevice::carry_out_copy(int mode, bool space_flag) {
    // Reorganises only for a save, and only when the last request found the fixed memory short.
    if (mode == 1 && fix_reorg_needed && !reorganise_fixed_memory()) return CopyResult::Broken;

    int sent = 0;
    const int count = files_.count();
    for (int j = 0; j < count; ++j) {
        if (!files_.selected(j)) continue;
        const std::string name = files_.item(j);
        if (space_flag) {
            say(phrases::kFile);
            ctx_.speech.parse_text(name, 0);
            say(mode == 1 ? phrases::kSave : phrases::kCopy);
        }
        ctx_.events.tell(platform::SendingFile{name});
        const StreamResult r = streamer_.stream_file(folder(), name, mode);
        // It stays marked; the others still go.
        if (r == StreamResult::Skipped) continue;
        // Not taken and any other failure stop the loop, so this file and all later ones stay
        // marked.
        if (r == StreamResult::NotTaken) {
            say(phrases::kTooLittleMemoryCancelled);
            break;
        }
        if (r != StreamResult::Done) {
            say(phrases::kTransmissionError);
            break;
        }
        // Only a file that fully went is unmarked.
        files_.set_selected(j, false);
        ++sent;
    }

    const int still_marked = count_marked();
    // The sent count is spoken only for more than one file; the remaining marked count is spoken
    // whenever some remain.
    if (sent > 1) {
        ctx_.speech.speak_file_count(static_cast<std::int16_t>(std::min(sent, 32767)));
        say(mode == 1 ? phrases::kSaved : phrases::kCopied);
    }
    if (still_marked > 0) {
        ctx_.speech.speak_file_count(static_cast<std::int16_t>(std::min(still_marked, 32767)));
        say(still_marked == 1 ? phrases::kStaysMarked : phrases::kStayMarked);
    }
    say(phrases::kBackToReceiveMenu);
    return CopyResult::Done;
}

void CopyToDevice::announce_file_info(const std::string& name) {
    ctx_.speech.parse_text(name, 0);
    docs_.restart_wait_note();
    const FileCheck check = docs_.check_file(folder() / name);
    tell_conversion(name, check);
    if (check.converted && !check.converted->ok()) return;
    // too_large tells an oversized file apart from one that is not valid.
    if (check.kind == FileKind::Unusable) {
        say(check.too_large ? phrases::kFileTooLarge : phrases::kFileNotValid);
        return;
    }
    say(phrases::kSize);
    ctx_.speech.speak_number(check.size, 0);
    say(phrases::kBytes);
    if (check.kind == FileKind::Partial) say(phrases::kPartialInfoFile);
    if (check.kind == FileKind::Document) say(phrases::kInfoFile);
}

}  // namespace kivro::transfer
