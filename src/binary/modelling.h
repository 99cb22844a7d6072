// binary/modelling.h: the program model of an executable, built from the
// outside disassemblers' files, and its translated model written as text (-o).
#pragma once

// ---- run state -------------------------------------------------------------------

/// The number of statements left in Program after the collapse abstraction
/// (-A); 0 without it.
inline constinit int location_num_abstraction = 0;

/// Puts location_num_abstraction back to start-up.
void modelling_reset();

// ---- the model -------------------------------------------------------------------

/// Builds the program model of the executable `src`: the import table from
/// the batch disassembler's listings (build_ImportTable), then Program and
/// its procedure entries from the static analyser's listing (build_asm), then
/// the analyser's states with the second reading of the listing
/// (build_asm_improve, jak_read_states). Each step runs its tool first and
/// prints its progress lines; a file a tool did not leave is skipped without
/// a message. When the states file cannot be created the state run is left
/// out, as a shell's redirect would leave it.
void binary_modelling(const char* src);

/// What both binary-code runs do before they translate: binary_modelling,
/// fatal "No assembly program." when Program is empty, and a translation
/// depth of 1 when --depth did not give one.
void binary_read_program(const char* src);

/// Writes the translated model beside `src`: the rule listing "<src>.pds",
/// the import table "<src>.API" and the push map "<src>.TOPmap"; with
/// `announce` (the LTPL run) "%s,,  %s\n" with the listing's name and `src`
/// comes first. Then ends the process with status 1, without statistics or
/// further run-log columns.
[[noreturn]] void binary_output_model(const char* src, bool announce);
