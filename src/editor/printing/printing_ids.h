// Resource and control numbers of the printing dialog.
#pragma once

#define QV_PRINTING_DIALOG 300
#define QV_PRINTING_FILE 301
