/* oa_strings.h: the OA_ string and Variant helpers */
#ifndef QUORVEL_OA_STRINGS_H
#define QUORVEL_OA_STRINGS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Wide automation strings. */
BSTR QVAPI OA_SysAllocNullString(void);
BSTR QVAPI OA_SysAllocString(const OLECHAR *text);
BSTR QVAPI OA_SysAllocStringLen(const OLECHAR *text, UINT n);
/* The reallocating forms take the address of the string because the text may move to a new block;
   other copies of the old pointer must not be used afterwards. */
int QVAPI OA_SysReAllocString(BSTR *s, const OLECHAR *text);
int QVAPI OA_SysReAllocStringLen(BSTR *s, const OLECHAR *text, UINT n);
void QVAPI OA_SysFreeString(BSTR s);
/* An automation string carries its length in front of the text, so it can hold embedded zero
   characters; OA_StrLen works on plain texts, which end at the first zero. */
UINT QVAPI OA_SysStringLen(BSTR s);
BSTR QVAPI OA_SysDupString(BSTR s);
int QVAPI OA_SysCmp(BSTR a, BSTR b);

/* ANSI byte-length strings. */
BSTRA QVAPI OA_SysAllocStringA(const char *text);
BSTRA QVAPI OA_SysAllocStringLenA(const char *text, UINT n);
int QVAPI OA_SysReAllocStringA(BSTRA *s, const char *text);
int QVAPI OA_SysReAllocStringLenA(BSTRA *s, const char *text, UINT n);
int QVAPI OA_SysFreeStringA(BSTRA s);
UINT QVAPI OA_SysStringLenA(BSTRA s);
BSTRA QVAPI OA_SysDupStringA(BSTRA s);

/* Conversions between the text forms; each result is owned by the caller. */
BSTR QVAPI OA_OLESTRFromStringA(const char *text);
BSTR QVAPI OA_OLESTRFromStringLenA(const char *text, UINT n);
BSTR QVAPI OA_OLESTRFromBSTRA(BSTRA s);
BSTRA QVAPI OA_AsciiFromStringW(const OLECHAR *text);
BSTRA QVAPI OA_AsciiFromStringLenW(const OLECHAR *text, UINT n);
BSTRA QVAPI OA_AsciiFromBSTRW(BSTR s);
/* The buffer comes without a size, so the caller must provide room for the whole converted text
   and its terminator. */
BOOL QVAPI OA_AsciiFromWide(char *buffer, const OLECHAR *text);
BOOL QVAPI OA_WideFromAscii(OLECHAR *buffer, const char *text);

/* Plain zero-terminated wide texts. */
UINT QVAPI OA_StrLen(const OLECHAR *text);
OLECHAR *QVAPI OA_StrCpy(OLECHAR *dst, const OLECHAR *src);
/* The destination's size is not passed. Appending 3 characters to a text of 4 needs 8 OLECHARs,
   terminator included. */
OLECHAR *QVAPI OA_StrCat(OLECHAR *dst, const OLECHAR *src);
int QVAPI OA_StrCmp(const OLECHAR *a, const OLECHAR *b);
int QVAPI OA_StrCmpi(const OLECHAR *a, const OLECHAR *b);

/* Storing into Variants; each clears the Variant first. */
HRESULT QVAPI OA_VariantFromBOOL(VARIANT *v, int b);
/* Because the old content is cleared first, the Variant must already be valid: run VariantInit on
   a fresh one, or the clearing would act on random bytes. */
HRESULT QVAPI OA_VariantFromI2(VARIANT *v, short x);
HRESULT QVAPI OA_VariantFromI4(VARIANT *v, long x);
HRESULT QVAPI OA_VariantFromR4(VARIANT *v, float x);
/* The double arrives as its two 32-bit halves, as in OA_ArgAddR8. */
HRESULT QVAPI OA_VariantFromR8(VARIANT *v, unsigned long low, unsigned long high);
HRESULT QVAPI OA_VariantFromStringA(VARIANT *v, const char *text);
HRESULT QVAPI OA_VariantFromStringW(VARIANT *v, const OLECHAR *text);
HRESULT QVAPI OA_VariantFromBSTR(VARIANT *v, BSTR s);
HRESULT QVAPI OA_VariantFromDisp(VARIANT *v, IDispatch *object);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_OA_STRINGS_H */
