/*
 * Sends marked PC files to the device over raw link blocks in two calls. send_file1 checks each
 * marked file, sums its memory need, asks the device for its free memory and puts "ja, nein,
 * Abbruch?"; it returns 0 when asked, 1 when nothing can go and 2 when the link or the user broke
 * off. send_file2, called after yes, reorganises the fixed memory when the last save request set
 * fix_reorg_needed, then streams each marked file and unmarks those sent. announce_file_info
 * speaks one file's size and kind. Every exchange reuses comm_'s tx_block and rx_block, so replies
 * are read straight after receiving.
 */
#include "transfer/datei_senden.h"

#include <algorithm>
#include <limits>

#include "transfer/kvi_format.h"

namespace kivro::transfer {

DateiSenden::DateiSenden(speech::Sprachausgabe& speech, platform::FileList& files)
    : speech_(speech), comm_(speech.comm()), files_(files), docs_(speech), streamer_(speech, docs_) {}

// Clamps to ±INT32_MAX, so 5,000,000,000 is spoken as 2147483647.
void DateiSenden::say_number(std::int64_t n) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    speech_.speak_number(static_cast<std::int32_t>(std::clamp<std::int64_t>(n, -kMax, kMax)), 0);
}

int DateiSenden::count_marked() const {
    int marked = 0;
    for (int i = 0, n = files_.count(); i < n; ++i)
        if (files_.selected(i)) ++marked;
    return marked;
}

int DateiSenden::mark_current_file() {
    const int current = files_.index();
    // A current index outside the list marks nothing, and the result can be zero.
    if (count_marked() == 0 && current >= 0 && current < files_.count()) files_.set_selected(current, true);
    return count_marked();
}

// Runs three steps: the query, the device's ACK within 500 ms, then the unacknowledged report
// within 1000 ms. The report's first byte must be 0 and its second kMemoryReport. Any failed step
// gives false without marking the link lost.
bool DateiSenden::query_memory(std::int32_t& g, std::int32_t& o, std::int32_t& v) {
    link::Block& tx = comm_.tx_block;
    link::Block& rx = comm_.rx_block;
    // Clearing first leaves only the command byte set in the outgoing block.
    link::Serialcomm::block_clear(tx);
    tx[1] = kMemoryQuery;
    if (comm_.block_send(tx, 500) != link::kBlockOk) return false;
    if (comm_.block_rcv(rx, 500) != link::kBlockOk || !link::is_control(rx, link::kAck)) return false;
    // The report itself is not acknowledged.
    if (comm_.block_rcv(rx, 1000) != link::kBlockOk || rx[0] != 0 || rx[1] != kMemoryReport) return false;
    // g, o and v are the four-byte fields at offsets 2, 6 and 10 of the report.
    g = bytes_to_int32(&rx[2]);
    o = bytes_to_int32(&rx[6]);
    v = bytes_to_int32(&rx[10]);
    return true;
}

int DateiSenden::send_file1(int mode) {
    docs_.restart_wait_note(3.0);  // the first "bitte warten" after 2 s
    mark_current_file();

    // Need of the marked files in device memory: texts and control information.
    std::int64_t texts = 0, control = 0;
    int found = 0;
    const int count = files_.count();
    for (int j = 0; j < count; ++j) {
        if (files_.selected(j)) {
            const std::string name = files_.item(j);
            speech_.show_status("prüfen: " + name);
            const FileCheck check = docs_.check_file(folder() / name);
            if (check.kind != FileKind::Unusable) {
                ++found;
                // A usable file needs its size plus 16 text bytes. A document adds 12 control
                // bytes per unit of info_value; any other file adds 13 text bytes and 10 control
                // bytes. For example, a 1000-byte plain file gives texts 1029 and control 10.
                texts += std::int64_t{check.size} + 16;
                if (check.kind == FileKind::Document) {
                    control += 12 * std::int64_t{check.info_value};
                } else {
                    texts += 13;
                    control += 10;
                }
            }
        }
        comm_.zeit().pump().do_events();
        // Checked after every list entry, marked or not, so a stop or lost link ends the analysis
        // early.
        if (comm_.state().stopping() || !comm_.state().link_active) return 2;
    }

    std::int32_t g = 0, o = 0, v = 0;
    if (!query_memory(g, o, v)) return 2;

    if (mode == 1) {
        // This only warns; the save still goes on if the fixed memory suffices.
        if (g < control) say("Zu wenig Speicher vorhanden");
        // Stays set until the next save request, and send_file2 reads it.
        fix_reorg_needed = texts > o;
        // Example: o=10000 and v=5000 with texts=16000 is refused, and 16 kilobytes needed and 14
        // free are spoken.
        if (std::int64_t{o} + v < texts) {
            say("Zu wenig Fixspeicher vorhanden");
            say_number(texts / 1024 + 1);
            say("Kilobait benötigt");
            say_number((std::int64_t{o} + v) / 1024);
            say("Kilobait frei");
            return 1;
        }
    } else if (g < texts + control) {
        say("zu wenig Speicher vorhanden");
        say_number((texts + control) / 1024 + 1);
        say("kilobait benötigt");
        say_number(g / 1024);
        say("Kilobait frei");
        return 1;
    }

    speech_.show_status("Verbindung aktiv");
    speech_.speak_file_count(static_cast<std::int16_t>(std::min(found, 32767)));
    // The count, here zero, has already been spoken before this phrase.
    if (found == 0) {
        say("gefunden, Menü Dateiverwaltung Empfangen");
        return 1;
    }
    say(mode == 1 ? "vom P C speichern?" : "vom P C kopieren?");
    say("ja, nein, Abbruch?");
    return 0;
}

// Unlike query_memory, a failure here marks the link inactive itself.
bool DateiSenden::reorganise_fixed_memory() {
    link::Block& tx = comm_.tx_block;
    link::Block& rx = comm_.rx_block;
    link::set_control(tx, link::kReorganise);
    if (comm_.block_send(tx, 500) != link::kBlockOk || comm_.block_rcv(rx, 500) != link::kBlockOk ||
        !link::is_control(rx, link::kAck)) {
        speech_.show_status("Übertragungsfehler");
        say("Übertragungsfehler");
        comm_.state().link_active = false;
        return false;
    }
    speech_.show_status("Fixspeicher neu ordnen!");
    // The device reports the end with one block, whatever it holds; up to
    // about 436 s.
    if (comm_.block_rcv(rx, 240000) != link::kBlockOk) {
        speech_.show_status("Fixspeicher ordnen: Fehler");
        say("Ordnen des Fixspeichers: Verbindung abgebrochen");
        comm_.state().link_active = false;
        return false;
    }
    return true;
}

int DateiSenden::send_file2(int mode, bool space_flag) {
    // 2 means the link was already marked lost by the reorganisation.
    if (mode == 1 && fix_reorg_needed && !reorganise_fixed_memory()) return 2;

    int sent = 0;
    const int count = files_.count();
    for (int j = 0; j < count; ++j) {
        if (!files_.selected(j)) continue;
        const std::string name = files_.item(j);
        if (space_flag) {
            say("Datei");
            speech_.parse_text(name, 0);
            say(mode == 1 ? "speichern" : "kopieren");
        }
        speech_.show_status("Datei " + name);
        const int r = streamer_.stream_file(folder(), name, mode);
        // A refusal or any other failure stops the loop, leaving this file and all later ones
        // marked.
        if (r == kStreamNotTaken) {
            say("zu wenig Speicher, Übertragung abgebrochen");
            break;
        }
        if (r != kStreamDone) {
            say("Übertragungsfehler");
            break;
        }
        files_.set_selected(j, false);
        ++sent;
    }

    const int still_marked = count_marked();
    if (sent > 1) {
        speech_.speak_file_count(static_cast<std::int16_t>(std::min(sent, 32767)));
        say(mode == 1 ? "gespeichert" : "kopiert");
    }
    if (still_marked > 0) {
        speech_.speak_file_count(static_cast<std::int16_t>(std::min(still_marked, 32767)));
        say(still_marked == 1 ? "bleibt markiert" : "bleiben markiert");
    }
    say("Menü Dateiverwaltung empfangen");
    // Returns 1 after the loop even when a transfer broke off.
    return 1;
}

void DateiSenden::announce_file_info(const std::string& name) {
    speech_.parse_text(name, 0);
    docs_.restart_wait_note();
    const FileCheck check = docs_.check_file(folder() / name);
    // An unusable file gets no size, only why.
    if (check.kind == FileKind::Unusable) {
        say(check.too_large ? "Datei zu groß" : "Datei nicht gültig");
        return;
    }
    say("Größe");
    speech_.speak_number(check.size, 0);
    say("bait");
    if (check.kind == FileKind::Partial) say("teilweise gültige Informationsdatei gefunden");
    if (check.kind == FileKind::Document) say("gültige Informationsdatei gefunden");
}

}  // namespace kivro::transfer
