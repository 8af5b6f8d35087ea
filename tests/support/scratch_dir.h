// A test fixture with a fresh directory of its own, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class ScratchDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // A new name until one is free (mkdtemp's way, also where there is no mkdtemp).
        std::random_device seed;
        for (int i = 0; i < 100 && dir_.empty(); ++i) {
            const auto at = std::filesystem::temp_directory_path() /
                            ("whirlbeak-test-" + std::to_string(seed() % 1000000000u));
            if (std::filesystem::create_directory(at)) dir_ = at;
        }
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string at(const char* name) const { return (dir_ / name).string(); }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path dir_;
};
