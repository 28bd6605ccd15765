// The registration of the program's file data types with the downloader, through the transfer
// library: the four installable kinds with the command template "-f<file> -i<info>" and the
// upload launcher with an empty one, each with the program's own full path.
#pragma once

// Makes the five registrations in order; returns 1 whatever the library did with them.
int RegisterFileDataTypes();

// Removes the same five registrations in the same order; returns 1.
int UnregisterFileDataTypes();
