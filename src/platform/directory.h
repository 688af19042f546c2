// The current directory: the game runs in its own directory and steps into
// users\ (and gsz\) for a moment. A failure raises DoorError 76.
#pragma once

#include <string_view>

void ChangeDirectory(std::string_view dosPath);
// Back to the directory the first ChangeDirectory left, if the game has not
// come back by itself ("..") yet; never raises. For the ends of a call.
void ReturnToGameDirectory();
