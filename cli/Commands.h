#pragma once
#include <cstdio>
#include <string>

#include "cli/CliArgs.h"

namespace ardeno::cli {

int AviInfo(CliArgs& args, FILE* out);
int AviMeta(CliArgs& args, FILE* out);
int AviFrame(CliArgs& args, FILE* out);
int AviMotion(CliArgs& args, FILE* out);
// A copy of an interrupted recording with its index rebuilt.
int AviRepair(CliArgs& args, FILE* out);

// Raw stream recordings (".m4v", ".tkm").
bool IsStreamPath(const std::string& path);
int StreamInfo(CliArgs& args, FILE* out);
int StreamFrame(CliArgs& args, FILE* out);
int StreamYuv(CliArgs& args, FILE* out);
int StreamSeek(CliArgs& args, FILE* out);

}  // namespace ardeno::cli
