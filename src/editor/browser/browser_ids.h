// Resource and control numbers of the object browser dialog, shared by its template
// and its dialog procedure.
#pragma once

#define QV_BROWSER_DIALOG 130
#define QV_BROWSER_TYPES 110
#define QV_BROWSER_MEMBERS 111
#define QV_BROWSER_KIND 112
#define QV_BROWSER_NAME 113
#define QV_BROWSER_FOLLOW 114
#define QV_BROWSER_TYPE_LABEL 115
#define QV_BROWSER_TYPE_NAME 116
#define QV_BROWSER_ID_LABEL 117
#define QV_BROWSER_ID 118
#define QV_BROWSER_HELP_GROUP 119
#define QV_BROWSER_HELP_STRING 120
#define QV_BROWSER_HELP 121
#define QV_BROWSER_PARAMS_LABEL 122
#define QV_BROWSER_PARAMS 123
#define QV_BROWSER_HELP_HOLDER 124
