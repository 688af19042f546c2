// Test harness: runs build/morrowvane as a door on a pty (to be written).
#pragma once
