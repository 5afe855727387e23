#pragma once
// Receiving a document the device sends: its text goes into the text file
// N.kvr, its header, information data and marker positions into the
// information file N.kvi. Both are written under temporary names as the
// blocks arrive and get their final names only when the document is complete;
// a final name never replaces an existing file.
#include <cstdint>
#include <functional>
#include <string>

#include "link/serialcomm.h"
#include "platform/list_controls.h"
#include "platform/posix/rename_noreplace.h"
#include "speech/sprachausgabe.h"

namespace kivro::transfer {

// Results of rcv_file.
inline constexpr int kRcvStored = 0;      // stored, the link is in order
inline constexpr int kRcvRefused = 1;     // the device got the refusal reply
inline constexpr int kRcvLinkFailed = 2;  // the link failed (link_active is false)

class DateiEmpfang {
public:
    DateiEmpfang(link::Serialcomm& comm, speech::Sprachausgabe& speech, platform::FileList& files);

    // The opening block is in rx_block and has been acknowledged.
    int rcv_file();

    // Gives one temporary file its final name in the reception's folder,
    // never replacing a file. Tests put their own step in between.
    using RenameStep = std::function<platform::posix::RenameResult(int dir_fd, const std::string& from,
                                                                   const std::string& to)>;
    RenameStep rename_step;

private:
    struct Reception;

    bool receive_and_ack();
    // Takes the text of the block in rx_block (while announced bytes remain)
    // into the two files.
    void store_text_block(Reception& r);
    int finish(Reception& r);
    int refuse(Reception& r);
    int link_failure(Reception& r);

    link::Serialcomm& comm_;
    speech::Sprachausgabe& speech_;
    platform::FileList& files_;
};

// 100 × done / total, rounded to the nearest integer, halves to the even one.
int percent_of(std::int64_t done, std::int64_t total);

}  // namespace kivro::transfer
