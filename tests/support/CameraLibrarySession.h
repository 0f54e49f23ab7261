// The library through its exported interface only, as the application starts it, with the
// simulated camera: RCNV_Init over a resources folder of the test's own (the build tree's camera
// module, a capability file and a settings file), the camera's test controls, and camera
// configurations written on request.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CameraSimConfig.h"
#include "RCNVLibraryFolder.h"
#include "RawGen.h"

namespace rcnvtest {

// A camera that the shipped capability file lists, in RAW-conversion mode and without development
// delay unless the keys say otherwise.
inline std::string ListedCamera(std::map<std::string, std::string> keys, const std::string& model,
                                const std::string& serial, const std::string& compatibilityCode) {
    std::string name = model;
    std::erase(name, ' ');
    keys.try_emplace("Product", model);
    keys.try_emplace("Serial", serial);
    keys.try_emplace("TetherRAWConditionCode", name + "_0100");
    keys.try_emplace("TetherRawCompatibilityCode", compatibilityCode);
    keys.try_emplace("IOPCode", "IOP-" + name + "-0100");
    return camsimtest::CameraSection(0, keys);
}

// The newer model.
inline std::string Px10Camera(std::map<std::string, std::string> keys = {}) {
    return ListedCamera(std::move(keys), "PX 10", "SIM10A000123", "PX10_0200");
}

// The older model: no rating capability, a colour-temperature list, no monochrome colour or clarity.
inline std::string Px5Camera(std::map<std::string, std::string> keys = {}) {
    return ListedCamera(std::move(keys), "PX 5", "SIM5B000456", "PX5_0100");
}

// A RAW file of the newer model, small enough to develop quickly, with the compatibility code given.
inline rawgen::OrwRecipe Px10File(const std::string& compatibilityCode = "PX10_0100") {
    rawgen::OrwRecipe recipe;
    recipe.width = 240;
    recipe.height = 160;
    recipe.model = "PX 10";
    recipe.conditionCode = "PX10_0100";
    recipe.compatibilityCode = compatibilityCode;
    recipe.headerCode = "PX10RAW1";
    return recipe;
}

inline rawgen::OrwRecipe Px5File() {
    rawgen::OrwRecipe recipe = Px10File("PX5_0100");
    recipe.model = "PX 5";
    recipe.conditionCode = "PX5_0100";
    recipe.headerCode = "PX5RAW01";
    return recipe;
}

inline fs::path WriteRaw(const fs::path& file, const rawgen::OrwRecipe& recipe) {
    const rawgen::Bytes bytes = rawgen::GenerateOrw(recipe).bytes;
    WriteText(file, std::string(bytes.begin(), bytes.end()));
    return file;
}

class CameraLibraryBase : public ::testing::Test {
protected:
    LibraryFolder folder;
    std::unique_ptr<CameraControls> camera;

    // The keys of the test's settings file.
    virtual std::string SettingsKeys() const { return "RCNV_TRACE=1\n"; }
    // The capability file; by default the shipped one.
    virtual void AddCapabilities() { folder.AddCapabilities(); }

    void SetUp() override {
        folder.AddCamera();
        AddCapabilities();
        folder.WriteSettings(SettingsKeys());
        RCNV_LibrarySettings settings = folder.Settings();
        ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
        camera = std::make_unique<CameraControls>(folder.resources.path);
    }
    void TearDown() override {
        RCNV_Exit();
        camera.reset();
    }

    // The library's current settings record.
    static RCNV_RAWSettings Current() {
        RCNV_RAWSettings record;
        EXPECT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);
        return record;
    }

    // Attaches the cameras of the configuration; the camera forgets what it held.
    void Attach(const std::string& ini) {
        const fs::path path = m_configs.path / ("camera" + std::to_string(++m_configCount) + ".ini");
        WriteText(path, ini);
        ASSERT_EQ(camera->Reset(path), 0) << ini;
    }
    void Open(const std::string& ini) {
        Attach(ini);
        ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    }

    // The log messages since the last call.
    std::vector<std::string> NewMessages() {
        std::vector<std::string> all = folder.Messages();
        std::vector<std::string> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())), all.end());
        m_seen = all.size();
        return fresh;
    }
    static bool Contains(const std::vector<std::string>& messages, const std::string& text) {
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(text) != std::string::npos;
        });
    }
    bool LoggedSomewhere(const std::string& text) const { return Contains(folder.Messages(), text); }

private:
    TempDir m_configs;
    int m_configCount = 0;
    std::size_t m_seen = 0;
};

} // namespace rcnvtest
