// What the export tests share: a small event list and a fixture that runs
// each test under a German C locale, where printf would write "1,2" (the
// expected bytes prove the writers ignore it).
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "datafile/uEvents.h"
#include "platform/datetime.h"
#include "viewer/ViewerProcess.h"

namespace jov::viewer {

// Three events from 2024-03-05 14:22:10: event 0 with the samples 0, 1.2f,
// 0.00002f and negative values at fractional times; event 1 with one
// sample (at 5000.25 ms); event 2 with a 0.73 g peak.
inline datafile::TEventList ThreeEvents() {
    datafile::TEventList events;
    events.StartTime = platform::EncodeDateTime(2024, 3, 5, 14, 22, 10);
    events.NewEvent();
    events.AddValues(1000.0, 0.0f, 0.0f, 0.0f);
    events.AddValues(1000.5, 1.2f, 0.00002f, -3.5f);
    events.AddValues(1001.0, -0.25f, 1.2f, 0.0f);
    events.NewEvent();
    events.AddValues(5000.25, 0.5f, -5.73f, 1.0f);
    events.NewEvent();
    events.AddValues(9000.0, 0.73f, 0.0f, 0.0f);
    events.AddValues(9001.0, 0.25f, 0.0f, 0.0f);
    return events;
}

class GermanLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpViewerProcess();
        savedLocale_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, savedLocale_.c_str()); }

private:
    std::string savedLocale_;
};

}  // namespace jov::viewer
