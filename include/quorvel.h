/* quorvel.h: the public interface of QV_VUZ32.dll for host applications.
 *
 * Every export uses the standard calling convention and C linkage; the DLL exports the
 * undecorated names (CU_Start, not _CU_Start@8) and the import library maps the
 * decorated references of host compilers onto them. Texts crossing the ANSI exports
 * are "A" strings: byte-length automation strings holding ANSI text, freed with
 * OA_SysFreeStringA; an empty ANSI result is always NULL. Booleans are 16-bit values
 * (-1 true, 0 false) returned in 32-bit integers.
 *
 * Each family of exports has its own header under quorvel/, included here; declarations
 * are added there as their exports are implemented.
 */
#ifndef QUORVEL_H
#define QUORVEL_H

#include <windows.h>
#include <oleauto.h>

#ifdef QV_BUILDING_ENGINE
#define QVAPI WINAPI
#else
#define QVAPI DECLSPEC_IMPORT WINAPI
#endif

/* A CodeUnit is an automation object (IUnknown, IDispatch and ICodeUnit). */
typedef IDispatch *CODEUNIT;

/* An ANSI byte-length string: the bytes of a BSTR allocated by byte length. */
typedef char *BSTRA;

#include "quorvel/engine.h"
#include "quorvel/codeunit.h"
#include "quorvel/callbacks.h"
#include "quorvel/automation.h"
#include "quorvel/handlers.h"
#include "quorvel/oa_strings.h"
#include "quorvel/icodeunit.h"
#include "quorvel/hooks.h"
#include "quorvel/userdialog.h"
#include "quorvel/editor.h"

#endif /* QUORVEL_H */
