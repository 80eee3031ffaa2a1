#include "d88/d88_reader.h"
#include "diff/d88diff_command.h"

namespace {

// Live for the whole process; their destruction at exit closes the images.
D88Reader readerA;
D88Reader readerB;

}  // namespace

int main(int argc, char** argv) { return RunD88Diff(readerA, readerB, argc, argv); }
