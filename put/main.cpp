#include "d88/d88_reader.h"
#include "put/d88put_command.h"

namespace {

// Lives for the whole process; reads the image, then the copy.
D88Reader reader;

}  // namespace

int main(int argc, char** argv) { return RunD88Put(reader, argc, argv); }
