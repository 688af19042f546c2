// The start-up bench's C++ floor: a program linked as the door is, against
// the system's shared C++ and C libraries, that sends one byte and waits.
// What the door costs beyond it is the door's own start-up.
#include <unistd.h>

#include <string>

int main(int, char** argv) {
  std::string name(argv[0]);  // a use of the C++ library, so that it is loaded
  if (write(1, name.empty() ? "?" : "x", 1) != 1) return 1;
  pause();
  return 0;
}
