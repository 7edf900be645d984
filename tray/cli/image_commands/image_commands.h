#pragma once
// corvadelctl's image tool commands, each run with the command name in
// argv[0] and its arguments after it:
//   compress SRC DST.uif [--password | --password-file FILE]
//   decompress SRC.uif OUTNAME [--password-file FILE]
//   verify SRC.uif
//   info IMAGE
// Every command answers "--help". Exit status: 0 success, 1 the operation
// failed or was cancelled (the reason is on standard error), 2 a bad command
// line.
namespace corv::cli {

int run_compress_command(int argc, char** argv);
int run_decompress_command(int argc, char** argv);
int run_verify_command(int argc, char** argv);
int run_info_command(int argc, char** argv);

}  // namespace corv::cli
