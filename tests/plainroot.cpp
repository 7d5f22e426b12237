// Every program a test starts gets the plain console root, also in the
// windowed build and when a test binary is run by hand; the window and link
// tests ask for the "Windows" root themselves. overwrite = 0: a developer's
// own setting wins.
#include <cstdlib>

namespace {

const int kPlainRoot = setenv("QUARN_WINDOWS", "0", 0);

}  // namespace
