/// @file
/// tuv_driver-openal: the audio API's former header, kept for one release so
/// that programs written against it still build. Include tuv_audio.h instead.
#pragma once

#include "tuv_audio.h"
