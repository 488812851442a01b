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

// The listing's size of the new program; 0 when it was not listed.
int32_t ListedSize();

// Puts the verified download in place of `target`, an existing file of that name moved
// aside first and put back when the download cannot follow it. False when the folder
// is as it was (then the download is still where it arrived).
bool ReplaceProgram(const Text& download, const Text& target);

// Called by the progress tick once the transfer has ended, `transferred` telling
// whether the file arrived: checks it, puts it in place, starts it and ends this
// process, or reports what went wrong and lets the window go.
void HandOver(bool transferred);

}  // namespace zanvo::update
