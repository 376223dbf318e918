#pragma once
#include <cstdio>

#include "cli/CliArgs.h"

namespace ardeno::cli {

int AviInfo(CliArgs& args, FILE* out);
int AviMeta(CliArgs& args, FILE* out);
int AviFrame(CliArgs& args, FILE* out);
int AviMotion(CliArgs& args, FILE* out);

}  // namespace ardeno::cli
