#include "d88/d88_reader.h"
#include "put/d88put_command.h"

namespace {

// Live for the whole process; their destruction at exit closes the image and the copy.
D88Reader image;
D88Reader proof;

}  // namespace

int main(int argc, char** argv) { return RunD88Put(image, proof, argc, argv); }
