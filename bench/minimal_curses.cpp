// The floor of a full-screen program's start-up and of its answer to a key
// typed into an entry: an ncursesw program that draws one line, then echoes
// every key as one cell in an entry's colours (bright yellow on blue) and
// leaves the cursor behind it. 'q' ends it.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    init_pair(1, COLORS >= 16 ? 11 : COLOR_YELLOW, COLOR_BLUE);
  }
  mvaddstr(0, 0, "READY");
  move(12, 10);
  refresh();
  for (int key; (key = getch()) != 'q' && key != ERR;) {
    addch(static_cast<chtype>(key) | COLOR_PAIR(1));
    refresh();
  }
  endwin();
  return 0;
}
