// The floor of a key's round trip through a pseudo-terminal: a program that
// puts its terminal in raw mode and writes back every byte it reads.
#include <termios.h>
#include <unistd.h>

int main() {
  struct termios raw {};
  if (tcgetattr(0, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  char ch;
  while (read(0, &ch, 1) == 1) {
    if (write(1, &ch, 1) != 1) return 1;
    if (ch == 'q') return 0;
  }
  return 0;
}
