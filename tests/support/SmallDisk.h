#pragma once
// A small file system of its own (tmpfs) that a test can fill to the last byte, to see what
// the game does when a write finds the disk full. Mounting needs the right to mount; where
// that is missing ok() is false and why() says so, for the test to skip with.
#include <cstdint>
#include <string>

class SmallDisk {
  public:
    explicit SmallDisk(std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }  // ends with "/"

    // Fills the disk with one file until at most keepFree bytes are left.
    void Fill(std::uint64_t keepFree = 0);
    // Removes what Fill wrote.
    void Empty();

  private:
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};
