#pragma once
// Helpers shared by the test programs.
#include <string>

#include <gtest/gtest.h>

namespace pxtest {

// A fresh, empty folder for one test; removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
private:
    std::string m_path;
};

// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// A test with its own folder and a writer of named files in it.
class TempDirTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
};

}  // namespace pxtest
