// The console's installer: a package's folders and files below its target
// path, or a patch over an installed package.
#pragma once

namespace yxboot {

// Installs the package file at `path` (a card path); shows the package's
// header, then the progress; a refused package leaves the card as it was.
// True when every file was written.
bool install_package(const char* path);

// An install the console did not finish (the journal yx:\yxinst.jnl names
// its package) is run again from the start, or dropped when the package
// is gone.
void install_finish_interrupted(void);

}  // namespace yxboot
