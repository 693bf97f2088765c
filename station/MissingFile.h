// Whether the calling thread's last error says the file is not there (nor its folder): the one failure to
// open the station file that means "no station file" rather than "a file that cannot be read".
#pragma once

bool lastErrorIsMissingFile();
