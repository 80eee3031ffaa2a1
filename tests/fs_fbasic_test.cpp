// FM-7 F-BASIC is not read: never detected, and a forced read says that nothing was checked,
// so that `check` never calls such a disk clean.
#include <gtest/gtest.h>

#include <vector>

#include "tests/fs_fixtures.h"

namespace tasvek_test {
namespace {

TEST(FbasicTest, ForcedSaysTheLayoutIsNotBuilt) {
  RawDisk zeros(80, 16, 256, 0x00);
  RawDisk filled(80, 16, 256, 0xE5);
  const std::vector<Bytes> images = {BuildDisk(StandardDisk('A', 80)),
                                     BuildDisk(zeros.AsDisk(0x00)), BuildDisk(filled.AsDisk(0x00))};
  for (const Bytes& image : images) {
    EXPECT_EQ(MountedImage(image).volume.kind, FsKind::kNone);
    const MountedImage forced(image, FsKind::kFbasic);
    EXPECT_EQ(forced.volume.kind, FsKind::kFbasic);
    EXPECT_EQ(forced.volume.basis, FsBasis::kForced);
    EXPECT_TRUE(forced.volume.files.empty());
    EXPECT_EQ(FaultList(forced.volume), "misfit layout-not-built");
  }
}

}  // namespace
}  // namespace tasvek_test
