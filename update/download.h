// The usage report, the download and the hand-over behind the button "更新".
#pragma once
#include <cstdint>

#include "value.h"

namespace zanvo::update {

// Writes the usage report to date\<n>.txt, uploads it to the server's report folder and
// removes it again (results not examined).
void SendUsageReport();

// Where the new program arrives: a name of the run directory's own that no running
// program can hold.
Text DownloadPath();

// The listing's size of the new program; -1 when it was not listed.
int64_t ListedSize();

// What the download brought: whether the whole file arrived and was written, its size
// and its SHA-256 as it was written.
struct Arrival {
  bool transferred = false;
  uint64_t size = 0;
  Bytes sha256;
};

// Puts the verified download in place of `target`; an existing file of that name stays
// under SetAsideName, for PutBack. False when the folder is as it was (then the download
// is still where it arrived).
bool ReplaceProgram(const Text& download, const Text& target);

// An installed program that an update moved aside but whose successor never took its
// place (the updater ended between the two) goes back to its name.
void RecoverProgram();

// A running download is given up with its window: its thread stops at its next piece
// and removes what it wrote.
void AbandonDownload();

// Called by the progress tick once the transfer has ended or given up: checks what
// arrived against the signed release, puts it in place, records the release in
// config.ini, starts it and ends this process, or reports what went wrong and lets the
// window go.
void HandOver(const Arrival& arrival);

}  // namespace zanvo::update
