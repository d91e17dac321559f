#pragma once
// A conversion-information folder made by hand in a temporary directory, and the library's
// host set-up pointing at it.

#include "converter/Kelvix.h"
#include "converter/KelvixCore.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class ConverterFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kelvix-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Info");
        Kelvix_SetProgramFolder(root.c_str());
        Kelvix_SetPluginFile(nullptr);
        messages.clear();
        Kelvix_SetMessageHandler([](const char* text, void* self) { static_cast<ConverterFixture*>(self)->messages.push_back(text); },
                                 this);
    }
    void TearDown() override
    {
        Kelvix_SetMessageHandler(nullptr, nullptr);
        fs::remove_all(root);
    }

    fs::path info() const { return root / "Info"; }

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(info() / name, std::ios::binary) << text;
    }

    void writeKnots(const std::vector<std::string>& keys, const std::string& maxKnown = "") const
    {
        std::string text = maxKnown.empty() ? "" : "[Configuration]\nMaxKnownVer=" + maxKnown + "\n";
        text += "[Knots List]\n";
        for (const auto& key : keys) text += key + "=\n";
        write("Kelvix.ini", text);
    }

    // A valid default file of a knot whose image is `image` (4096 bytes of `fill` by default).
    void writeDefaults(const std::string& key, kelvix::Bytes image = {}, uint8_t fill = 0xD0) const
    {
        if (image.empty()) image.assign(4096, fill);
        kelvix::ParFile file{"Def123", "10", {"Defaults", "", "S" + key, "", "8", "", "FALSE"}, std::move(image)};
        const kelvix::Bytes bytes = kelvix::BuildParFile(file);
        std::ofstream(info() / (key + "Def.srp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs the check with a 10-byte target buffer; returns the result and leaves the target text.
    int check(const std::string& source, std::string& target, int* maxKnown = nullptr, const char* folder = "Info")
    {
        char buffer[10] = {};
        target.copy(buffer, 9);
        const int result = _Kelvix_Check(source.c_str(), buffer, folder, maxKnown);
        target = buffer;
        return result;
    }

    // Converts an image after a successful check; the result code and the converted bytes.
    int convert(const kelvix::Bytes& image, const std::string& source, const std::string& target, kelvix::Bytes& out)
    {
        uint8_t* converted = nullptr;
        int length = -1;
        const int result = _Kelvix_BufToBuf(image.data(), int(image.size()), &converted, &length, source.c_str(),
                                            target.c_str());
        out.assign(converted, converted + (converted ? length : 0));
        return result;
    }

    fs::path root;
    std::vector<std::string> messages;
};
