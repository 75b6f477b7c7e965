#include "shell/Kvelobroadcaster.h"

#include <gtest/gtest.h>

TEST(Bus, Placeholder) { SUCCEED(); }
