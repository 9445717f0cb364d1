#pragma once

// Small data files written by each test into its own temporary directory, and a compact text form
// of a tree so that an expected shape fits on one line.

#include "model/UnitTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-model-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Writes the bytes unchanged (CR LF stays CR LF) and returns the file's path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string missing(const std::string& name) const { return (directory / name).string(); }

    std::filesystem::path directory;
};

// "1[2[4] 3]": the unit's id, then its children in attachment order.
inline std::string shape(const Node* node) {
    std::string text = std::to_string(node->id);
    if (node->childCount > 0) {
        text += '[';
        for (int32_t i = 0; i < node->childCount; ++i) {
            text += (i > 0 ? " " : "") + shape(node->children[i]);
        }
        text += ']';
    }
    return text;
}
