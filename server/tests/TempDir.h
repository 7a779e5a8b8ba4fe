/*
 * Gives each test a fresh /tmp directory made by mkdtemp and removed, contents and all, in
 * TearDown; Write and PathOf build paths inside it.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// A fresh directory per test for the files that stand in for thermometers.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/temperd-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string &name, const std::string &content, bool append = false)
    {
        const std::string path = (m_dir / name).string();
        // Without append the file is truncated first, so rewriting shorter content leaves no old
        // tail behind.
        std::ofstream out(path, append ? std::ios::app | std::ios::binary : std::ios::trunc | std::ios::binary);
        out << content;
        return path;
    }
    std::string PathOf(const std::string &name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};
