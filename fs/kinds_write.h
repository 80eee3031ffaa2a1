// Each kind's writer, behind PutFile, RemoveFile and NewDisk (fs/write.h), with their promises:
// on a refusal nothing of `image` has changed; `result.touched` names every sector written.
#ifndef FS_KINDS_WRITE_H_
#define FS_KINDS_WRITE_H_

#include <string>
#include <vector>

#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"
#include "fs/write.h"

bool PutFat12(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
              const FsNewFile& file, bool force, FsWriteResult& result);
bool RemoveFat12(unsigned char* image, const DiskSectors& disk, const FsVolume& volume, int index,
                 bool force, FsWriteResult& result);
bool NewFat12(FsMedia media, const std::string& name, std::vector<unsigned char>& image,
              FsWriteResult& result);

bool PutCpm(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
            const CpmLayout* given, const FsNewFile& file, bool force, FsWriteResult& result);
bool RemoveCpm(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
               const CpmLayout* given, int index, bool force, FsWriteResult& result);
bool NewCpm(const CpmLayout* given, FsMedia media, const std::string& name,
            std::vector<unsigned char>& image, FsWriteResult& result);

bool PutN88(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
            const FsNewFile& file, bool force, FsWriteResult& result);
bool RemoveN88(unsigned char* image, const DiskSectors& disk, const FsVolume& volume, int index,
               bool force, FsWriteResult& result);
bool NewN88(FsMedia media, const std::string& name, std::vector<unsigned char>& image,
            FsWriteResult& result);

bool PutHu(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
           const FsNewFile& file, bool force, FsWriteResult& result);
bool RemoveHu(unsigned char* image, const DiskSectors& disk, const FsVolume& volume, int index,
              bool force, FsWriteResult& result);
bool NewHu(FsMedia media, const std::string& name, std::vector<unsigned char>& image,
           FsWriteResult& result);

#endif  // FS_KINDS_WRITE_H_
