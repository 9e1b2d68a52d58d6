// One QApplication for the whole test program (the platform comes from QT_QPA_PLATFORM).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound device needed
        static int argc = 1;
        static char name[] = "host_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
