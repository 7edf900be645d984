#pragma once
// Where corvadelctl takes a password from: the controlling terminal, read
// without echo, or the first line of a file. Never the command line, where
// every user of the machine could read it.
#include <optional>
#include <string>
#include <string_view>

namespace corv::cli {

// Writes `prompt` to the terminal and reads one line with echo off (echo is
// restored afterwards, also when the read is interrupted by SIGINT, SIGTERM,
// SIGHUP or SIGQUIT). Nothing when the process has no terminal.
std::optional<std::string> read_password_from_terminal(std::string_view prompt);

// The first line of `path` without its line end ("\n" or "\r\n"). Nothing
// when the file cannot be read.
std::optional<std::string> read_password_file(const std::string& path);

// Why `password` cannot protect an image: it is empty, or longer than the 31
// characters an image keeps (the rest would be dropped without a word).
// Nothing when it can.
std::optional<std::string_view> password_problem(const std::string& password);

}  // namespace corv::cli
