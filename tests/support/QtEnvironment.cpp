// Linked into the test programs that make windows: the toolkit is there before the first test, as
// a program's QApplication is there before its first window. Its windows draw offscreen (each test
// runs with QT_QPA_PLATFORM=offscreen).
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

namespace {

class CQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { EnsureQtApplication(); }
};

const ::testing::Environment* const g_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

} // namespace
