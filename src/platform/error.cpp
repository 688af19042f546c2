// The current error location; the door runs on one thread.
#include "platform/error.h"

namespace {
int currentLocation = 0;
}

int CurrentErrorLocation() { return currentLocation; }

ErrorLocation::ErrorLocation(int location) : saved_(currentLocation) {
  currentLocation = location;
}

ErrorLocation::~ErrorLocation() { currentLocation = saved_; }

void RaiseError(int number, const std::string& detail) {
  throw DoorError(number, currentLocation,
                  detail.empty() ? "run-time error " + std::to_string(number) : detail);
}
