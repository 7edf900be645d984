#pragma once
// The command handlers, by family. Each runs with the drive lock held and
// returns the request's completion status. Handlers marked "needs medium" in
// the executor's table are only reached when an open image is mounted.
#include "driver/core/scsi/command_context.h"

namespace ondrel::commands {

// basic_commands.cpp
corv::NTSTATUS test_unit_ready(CommandContext& c);
corv::NTSTATUS inquiry(CommandContext& c);
corv::NTSTATUS medium_not_present(CommandContext& c);
corv::NTSTATUS start_stop_unit(CommandContext& c);
corv::NTSTATUS prevent_allow_medium_removal(CommandContext& c);
corv::NTSTATUS verify10(CommandContext& c);
corv::NTSTATUS write10(CommandContext& c);
corv::NTSTATUS set_cd_speed(CommandContext& c);
corv::NTSTATUS unsupported(CommandContext& c);

// capacity_commands.cpp
corv::NTSTATUS read_capacity(CommandContext& c);
corv::NTSTATUS read_format_capacities(CommandContext& c);

// read_commands.cpp
corv::NTSTATUS read10(CommandContext& c);
corv::NTSTATUS read12(CommandContext& c);
corv::NTSTATUS read_cd(CommandContext& c);
corv::NTSTATUS read_cd_msf(CommandContext& c);

// disc_info_commands.cpp
corv::NTSTATUS read_toc(CommandContext& c);
corv::NTSTATUS read_disc_information(CommandContext& c);
corv::NTSTATUS read_track_information(CommandContext& c);
corv::NTSTATUS read_sub_channel(CommandContext& c);

// configuration_command.cpp
corv::NTSTATUS get_configuration(CommandContext& c);

// mode_commands.cpp
corv::NTSTATUS mode_sense6(CommandContext& c);
corv::NTSTATUS mode_sense10(CommandContext& c);
corv::NTSTATUS mode_select6(CommandContext& c);
corv::NTSTATUS mode_select10(CommandContext& c);

// event_commands.cpp
corv::NTSTATUS get_event_status_notification(CommandContext& c);
corv::NTSTATUS mechanism_status(CommandContext& c);

// dvd_structure_command.cpp
corv::NTSTATUS read_dvd_structure(CommandContext& c);

// region_key_commands.cpp
corv::NTSTATUS report_key(CommandContext& c);
corv::NTSTATUS send_key(CommandContext& c);

}  // namespace ondrel::commands
