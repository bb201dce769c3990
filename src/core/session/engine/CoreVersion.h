#pragma once

// The version of the build ("major.minor.patch").
const char* kvVersion();
