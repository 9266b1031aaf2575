#pragma once
// A file written under a temporary name beside its final path and put in place by rename
// only once its content is complete; discarded (removed) otherwise, also by the destructor.
#include <string>

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates a new, empty temporary file in the folder of finalPath.
    bool Open(const std::string& finalPath);
    int Descriptor() const { return fd_; }
    // Closes the file and renames it to the final path; when durable the data is flushed to
    // disk before the rename and the folder after it.
    bool Commit(bool durable);
    void Discard();

  private:
    int fd_ = -1;
    std::string finalPath_;
    std::string tempPath_;
};
