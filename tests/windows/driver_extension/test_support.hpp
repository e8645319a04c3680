// The temporal and contract tests name the upscaler's test helpers by their
// former file name; this keeps that name working until they name the new one.
#pragma once

#include "upscaler_test_support.hpp"
