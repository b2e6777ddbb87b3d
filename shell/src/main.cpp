// The shell's entry point. Start-up is built with the shell core; until then this program only reports
// that it is not ready, so the target and its install rule exist from the start.
#include <cstdio>

int main() {
  std::fputs("halvoris: the shell core is not built yet\n", stderr);
  return 1;
}
