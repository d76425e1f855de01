// The engine's error numbers and their messages, in ascending number order.
// Numbers leave the process (error records, Err, host exceptions), so each is defined
// once here and never reused. The same list generates the ErrorCode enum and the
// string table of the library's resources, so code and messages cannot drift apart.
// Text rules: messages are quoted exactly as the system shows them (a quote inside a
// message is written \x22, which the resource compiler also reads); 10586 ends with
// a blank because the compiler appends the expected token after it.
#pragma once

// Expands a macro X, supplied by the user of the list, once per error as X(name, number, text), so
// one table can feed several generators. X must be defined before the expansion and can be
// undefined after it; ErrorCode's X drops the text and turns the entry for 10061 into DivideByZero
// = 10061, supplying its own comma because the list has no separators. Numbers must stay within 1
// to 65535, since LoadErrorMessage refuses others. A repeated name breaks the enum, but a repeated
// number still compiles there. Every entry but the last needs its trailing backslash, and a //
// comment inside would swallow the following entries.
#define QV_ERROR_CODES(X) \
    X(MacroExecutionInterrupted, 10000, "Macro execution interrupted.") \
    X(OutOfMemory, 10001, "Out of memory.") \
    X(InvalidUsesMacroComment, 10008, "Invalid '#Uses \x22macro\x22 comment.") \
    X(InvalidUsesMacroDependency, 10009, "Invalid '#Uses macro dependency.") \
    X(MacroAlreadyRunning, 10010, "Macro is already running.") \
    X(AllocateMemoryMacro, 10011, "Can't allocate memory to macro.") \
    X(MacroHasSyntaxErrors, 10012, "Macro has syntax errors.") \
    X(MacroDoesNotExist, 10013, "Macro does not exist.") \
    X(AnotherMacroPausedCannotContinue, 10014, "Another macro is paused and can't continue at this time.") \
    X(NoMacroCurrentlyActive, 10017, "No macro is currently active.") \
    X(SubFunctionDoesNotExist, 10018, "Sub/Function does not exist.") \
    X(WrongNumberParameters, 10019, "Wrong number of parameters.") \
    X(AllocateLargeArray, 10021, "Can't allocate large array.") \
    X(ArrayNotDimensioned, 10022, "Array is not dimensioned.") \
    X(ArrayIndexOutRange, 10023, "Array index out of range.") \
    X(ArrayLowerBoundLargerThan, 10024, "Array lower bound is larger than upper bound.") \
    X(ArrayHasDifferentNumberIndexes, 10025, "Array has a different number of indexes.") \
    X(UserDialogHasNotBeen, 10030, "User dialog has not been defined.") \
    X(UserPressedCancel, 10031, "User pressed cancel.") \
    X(WrongWithDontGoToInto, 10035, "Wrong with, don't GoTo into or out of With blocks.") \
    X(ModuleCouldNotLoaded, 10040, "Module could not be loaded.") \
    X(FunctionNotFoundInModule, 10041, "Function not found in module.") \
    X(FileNotOpenedWithRead, 10048, "File not opened with read access.") \
    X(FileNotOpenedWithWrite, 10049, "File not opened with write access.") \
    X(RecordLengthExceeded, 10050, "Record length exceeded.") \
    X(CouldNotOpenFile, 10051, "Could not open file.") \
    X(FileNotOpen, 10052, "File is not open.") \
    X(AttemptReadPastEndFile, 10053, "Attempt to read past end-of-file.") \
    X(ExpectingStreamNumberInRange, 10054, "Expecting a stream number in the range 1 to 511.") \
    X(InputDoesNotMatchVar, 10055, "Input does not match var type.") \
    X(ExpectingLengthInRange1, 10056, "Expecting a length in the range 1 to 32767.") \
    X(StreamNumberAlreadyOpen, 10057, "Stream number is already open.") \
    X(FileOpenedInWrongMode, 10058, "File opened in the wrong mode for this operation.") \
    X(ErrorOccurredDuringFileOperation, 10059, "Error occurred during file operation.") \
    X(ExpressionHasInvalidFloatingPoint, 10060, "Expression has an invalid floating point operation.") \
    X(DivideByZero, 10061, "Divide by zero.") \
    X(Overflow, 10062, "Overflow.") \
    X(ExpressionUnderflowedMinimumRepresentation, 10063, "Expression underflowed minimum representation.") \
    X(ExpressionLossPrecisionInRepresentation, 10064, "Expression loss of precision in representation.") \
    X(StringValueNotValidNumber, 10069, "String value is not a valid number.") \
    X(ResumeOnlyUsedInOn, 10071, "Resume can only be used in an On Error handler.") \
    X(NullValueCannotUsedHere, 10075, "Null value can't be used here.") \
    X(TypeMismatch, 10080, "Type mismatch.") \
    X(TypeMismatchParam1, 10081, "Type mismatch for parameter #1.") \
    X(TypeMismatchParam2, 10082, "Type mismatch for parameter #2.") \
    X(TypeMismatchParam3, 10083, "Type mismatch for parameter #3.") \
    X(TypeMismatchParam4, 10084, "Type mismatch for parameter #4.") \
    X(TypeMismatchParam5, 10085, "Type mismatch for parameter #5.") \
    X(TypeMismatchParam6, 10086, "Type mismatch for parameter #6.") \
    X(TypeMismatchParam7, 10087, "Type mismatch for parameter #7.") \
    X(TypeMismatchParam8, 10088, "Type mismatch for parameter #8.") \
    X(TypeMismatchParam9, 10089, "Type mismatch for parameter #9.") \
    X(OLEAutomationError, 10090, "OLE Automation error.") \
    X(OLEAutomationNoSuchProperty, 10091, "OLE Automation: no such property or method.") \
    X(OLEAutomationServerCannotCreate, 10092, "OLE Automation: server cannot create object.") \
    X(OLEAutomationServerCannotLoad, 10093, "OLE Automation: server cannot load file.") \
    X(OLEAutomationObjectVarNothing, 10094, "OLE Automation: Object var is 'Nothing'.") \
    X(OLEAutomationServerCouldNot, 10095, "OLE Automation: server could not be found.") \
    X(OLEAutomationNoObjectCurrently, 10096, "OLE Automation: no object currently active.") \
    X(OLEAutomationWrongNumberParameters, 10097, "OLE Automation: wrong number of parameters.") \
    X(OLEAutomationBadIndex, 10098, "OLE Automation: bad index.") \
    X(OLEAutomationNoSuchNamed, 10099, "OLE Automation: no such named parameter.") \
    X(DirectoryCouldNotFound, 10100, "Directory could not be found.") \
    X(FileCouldNotKilled, 10101, "File could not be killed.") \
    X(DirectoryCouldNotCreated, 10102, "Directory could not be created.") \
    X(FileCouldNotRenamed, 10103, "File could not be renamed.") \
    X(DirectoryCouldNotRemoved, 10104, "Directory could not be removed.") \
    X(DriveNotFound, 10105, "Drive not found.") \
    X(MissingCloseBrace, 10110, "Missing close brace '}'.") \
    X(InvalidKeyName, 10111, "Invalid key name.") \
    X(MissingCloseParen, 10112, "Missing close paren ')'.") \
    X(MissingCloseBracket, 10113, "Missing close bracket ']'.") \
    X(MissingComma, 10114, "Missing comma ','.") \
    X(MissingSemiColon, 10115, "Missing semi-colon ';'.") \
    X(SendKeysCouldnotInstallWindowsJournal, 10116, "SendKeys couldn't install the Windows journal playback hook.") \
    X(StringTooLongTooMany, 10119, "String too long (too many keys).") \
    X(WindowCouldNotFound, 10120, "Window could not be found.") \
    X(DDENotAvailable, 10130, "DDE is not available.") \
    X(TooManySimultaneousDDEConversations, 10131, "Too many simultaneous DDE conversations.") \
    X(InvalidChannelNumber, 10132, "Invalid channel number.") \
    X(DDEOperationDidNotComplete, 10133, "DDE operation did not complete in time.") \
    X(DDEServerDied, 10134, "DDE server died.") \
    X(DDEOperationFailed, 10135, "DDE operation failed.") \
    X(AccessClipboard, 10140, "Can't access the clipboard.") \
    X(WindowStyleMustInRange, 10150, "Window style must be in the range from 1 to 9.") \
    X(DeclareNotImplemented, 10160, "Declare is not implemented.") \
    X(DeclaredProcedureFault, 10161, "Declared procedure failed with a fault.") \
    X(BasicHaltedDueUnrecoverableError, 10200, "Basic is halted due to an unrecoverable error condition.") \
    X(BasicBusyCannotProvideRequested, 10201, "Basic is busy and can't provide the requested service.") \
    X(BasicCallFailed, 10202, "Basic call failed.") \
    X(HandlerPropertyPrototypeSpecificationInvalid, 10203, "Handler property: prototype specification is invalid.") \
    X(ExpressionDoesNotMatchParameter, 10500, "Expression does not match parameter type.") \
    X(ExpectingSingleLetter, 10501, "Expecting a single letter.") \
    X(LetterRangeOutOrder, 10502, "Letter range is out of order.") \
    X(DefaultValueTypeInvalidAlready, 10503, "Default value type invalid or already set.") \
    X(ExpectingVarName, 10504, "Expecting a var name.") \
    X(TooManyDimensionsMoreThan, 10505, "Too many dimensions (more than 6).") \
    X(LowerBoundLargerThanUpper, 10506, "Lower bound is larger than upper bound.") \
    X(ArrayHasTooManyElements, 10507, "Array has too many elements.") \
    X(ExpectingComparisonOperator, 10508, "Expecting '<', '<=', '>', '>=', '=' or '<>'.") \
    X(AlreadyEvaluatingExpression, 10509, "Already evaluating an expression.") \
    X(NotObjectReference, 10510, "Not an object reference.") \
    X(DefaultPropertyUsageInvalid, 10511, "Default property usage is invalid.") \
    X(ExpectingParameterName, 10512, "Expecting a parameter name.") \
    X(PassVariantUserTypeBy, 10513, "Can't pass a Variant or user-type by value.") \
    X(PassAsFixedLengthString, 10514, "Can't pass as a fixed length string.") \
    X(ParameterThisTypeNotSupported, 10515, "Parameter of this type not supported.") \
    X(FunctionResultThisTypeNot, 10516, "Function result of this type not supported.") \
    X(ExpectingEitherSubFunction, 10517, "Expecting either 'Sub' or 'Function'.") \
    X(ExpectingSubFunctionPropertyName, 10518, "Expecting Sub/Function/Property name.") \
    X(SubFunctionPropertyAlreadyDefined, 10519, "Sub/Function/Property already defined.") \
    X(ExpectingQuotedDLLLibraryName, 10520, "Expecting a quoted DLL library name.") \
    X(ExpectingQuotedAliasName, 10521, "Expecting a quoted alias name.") \
    X(ParameterByThatNameAlready, 10522, "Parameter by that name already exists.") \
    X(FunctionDefinedWithDifferentValue, 10523, "Function is defined with a different value type.") \
    X(MissingParameter, 10524, "Missing parameter.") \
    X(FunctionTerminatedDuringEvaluation, 10525, "Function terminated during evaluation.") \
    X(ValueTypeNotExpectedFor, 10526, "Value type not expected for a subroutine.") \
    X(ExpectingStringArrayVarWith, 10527, "Expecting a string array var with one index.") \
    X(ExpectingValidFieldIdentifier, 10528, "Expecting a valid field identifier.") \
    X(FieldNotCorrectType, 10529, "Field is not the correct type.") \
    X(UnexpectedEndFile, 10530, "Unexpected end of file.") \
    X(ExpectingUserDialogItemDefinition, 10531, "Expecting a user dialog item definition.") \
    X(ExpectingAtLeastTwoOptionButton, 10532, "Expecting at least two OptionButton definitions.") \
    X(ExpectingOptionGroupBeforeOptionButton, 10533, "Expecting OptionGroup before OptionButton.") \
    X(OnlyOneOKButtonAllowed, 10534, "Only one OKButton is allowed.") \
    X(OnlyOneCancelButtonAllowed, 10535, "Only one CancelButton is allowed.") \
    X(ExpectingOneOKButtonCancelButton, 10536, "Expecting one of OKButton or CancelButton.") \
    X(ExpectingFactor, 10537, "Expecting a factor.") \
    X(OperandOperatorTypeMismatch, 10538, "Operand/operator type mismatch.") \
    X(ExpectingExpression, 10539, "Expecting an expression.") \
    X(ThisLanguageFeatureHasBeen, 10540, "This language feature has been disabled.") \
    X(ExpectingComma, 10541, "Expecting ','.") \
    X(ExpectingArrayVar, 10542, "Expecting an array var.") \
    X(VarAlreadyDefinedAsDifferent, 10543, "Var is already defined as a different type.") \
    X(UnexpectedExpression, 10544, "Unexpected expression.") \
    X(ExpectingInputOutputAppendBinary, 10545, "Expecting 'Input', 'Output', 'Append', 'Binary' or 'Random'.") \
    X(ExpectingSimpleExpression, 10546, "Expecting a simple expression.") \
    X(ExpectingHash, 10547, "Expecting '#'.") \
    X(ExpectingIntegerStreamNumberExpression, 10548, "Expecting an integer stream number expression.") \
    X(AssignValueExpression, 10549, "Can't assign a value to an expression.") \
    X(MethodPropertyNotFound, 10550, "Method or property not found.") \
    X(ExpectingConstantVarNameFunction, 10551, "Expecting a constant, var name or function name.") \
    X(NotInsideWithBlock, 10552, "Not inside a With block.") \
    X(MethodPropertyDidNotReturn, 10553, "Method or property did not return an object.") \
    X(UserDefinedTypeElementDoes, 10554, "User-defined type element does not exist.") \
    X(ExpectingVarExpression, 10555, "Expecting a var expression.") \
    X(ExpectingSimpleVarExpression, 10556, "Expecting a simple var expression.") \
    X(ExpectingScalarStringVar, 10557, "Expecting a scalar string var.") \
    X(ExpectingSubroutineFunctionName, 10558, "Expecting a subroutine or function name.") \
    X(CallProperty, 10559, "Can't call a property.") \
    X(GoToLabelHasNotBeen, 10560, "GoTo label has not been defined.") \
    X(ExpectingUserDialogVar, 10561, "Expecting a user dialog var.") \
    X(ExpectingVarReference, 10562, "Expecting a var reference.") \
    X(NotExpectingArrayVar, 10563, "Not expecting an array var.") \
    X(InvalidInstruction, 10564, "Invalid instruction.") \
    X(InvalidLetSyntax, 10565, "Invalid Let syntax.") \
    X(ExpectingObjectExpression, 10566, "Expecting an object expression.") \
    X(VarConstAlreadyExists, 10567, "Var (or const) already exists.") \
    X(ChangeNumberIndexes, 10568, "Can't change the number of indexes.") \
    X(UserDialogMustDefinedInCurrent, 10569, "UserDialog must be defined in the current Sub/Function/Property.") \
    X(UserDialogVarMustNotArray, 10570, "UserDialog var must not be an array.") \
    X(ExpectingStringUserTypeVar, 10571, "Expecting a string or user-type var.") \
    X(ThisVarCannotUsedWith, 10572, "This var can't be used with LSet.") \
    X(ExpectingUserTypeVar, 10573, "Expecting a user-type var.") \
    X(LabelAlreadyDefined, 10574, "Label is already defined.") \
    X(InvalidLabelIdentifier, 10575, "Invalid label identifier.") \
    X(UnexpectedText, 10576, "Unexpected text.") \
    X(SubMainHasNotBeen, 10577, "Sub Main has not been defined.") \
    X(TypeElementNameInvalid, 10579, "Type element name is invalid.") \
    X(ElementTypeDifferentType, 10580, "Element type is a different type.") \
    X(SubsCannotUsedInExpressions, 10581, "Subs can't be used in expressions.") \
    X(HexConstantTooLong, 10582, "Hex constant is too long.") \
    X(InvalidNumericConstant, 10583, "Invalid numeric constant.") \
    X(DateTypeNotSupported, 10584, "Date type is not supported.") \
    X(NotExpectingObjectVar, 10585, "Not expecting an object var.") \
    X(Expecting, 10586, "Expecting ") \
    X(UnterminatedBlockStatement, 10587, "Unterminated block statement.") \
    X(UnexpectedEndStatement, 10588, "Unexpected End statement.") \
    X(ExpectingCaseDefinition, 10589, "Expecting a Case definition.") \
    X(ExpectingScalarNumberVar, 10590, "Expecting a scalar number var.") \
    X(NextVarDoesNotMatch, 10591, "Next var does not match For's var.") \
    X(ExpectingElementIdentifier, 10592, "Expecting an element identifier.") \
    X(ExpectingAsType, 10593, "Expecting As type.") \
    X(AsObjectNotAllowed, 10594, "As Object is not allowed.") \
    X(ElementTooBig, 10595, "Element is too big.") \
    X(TypeIdentifierInvalid, 10596, "Type identifier is invalid.") \
    X(TypeIdentifierInvalidAlreadyIn, 10597, "Type identifier invalid or already in use.") \
    X(UserDefinedTypeTooBig, 10598, "User-defined type is too big.") \
    X(PassArrayByValue, 10599, "Can't pass an array by value.") \
    X(PassObjectByValue, 10600, "Can't pass an object by value.") \
    X(MainMustSubWithNo, 10601, "Main must be a Sub with no parameters.") \
    X(LabelNotDefined, 10602, "Label is not defined.") \
    X(MacroTooLarge, 10603, "Macro is too large.") \
    X(ExpectingIntegerConstant, 10604, "Expecting a integer constant.") \
    X(FixedSizeStringSizesAllowed, 10605, "Fixed size string sizes allowed: 1 to 1000, 1*1024, 2*1024, ... 23*1024.") \
    X(ExpectingValidDataTypeInteger, 10606, "Expecting a valid data type (eg. Integer).") \
    X(ExpectingAlreadyDimensionedArray, 10607, "Expecting an already dimensioned array.") \
    X(ExpectingExistingScalarVar, 10608, "Expecting an existing scalar var.") \
    X(NotInWithBlock, 10609, "Not in a With block.") \
    X(ExpectingGetLetSet, 10610, "Expecting 'Get', 'Let' or 'Set'.") \
    X(PropertyGetLetSetParameters, 10611, "Property Get and Let/Set parameters must match.") \
    X(ExpectingConstantName, 10612, "Expecting a constant name.") \
    X(AssignValueConstant, 10613, "Can't assign a value to a constant.") \
    X(ExpectingConstantFunctionName, 10614, "Expecting a constant or function name.") \
    X(ExpectingValidConstTypeInteger, 10615, "Expecting a valid const type (eg. Integer).") \
    X(ArrayStringNUserDefined, 10616, "Array of String*n or user-defined type not allowed.") \
    X(ExpectingLongInteger, 10617, "Expecting a long integer.") \
    X(ExpectingDynamicArrayVar, 10618, "Expecting a dynamic array var.") \
    X(StringIndexMustGreaterThan, 10619, "String index must be greater than or equal to one.") \
    X(InvalidFunctionArgumentValue, 10620, "Invalid function argument value.") \
    X(ElementAlreadyDefined, 10621, "Element already defined.") \
    X(FieldAlreadyDefined, 10622, "Field already defined.") \
    X(NoUserDialogCurrentlyDisplayed, 10623, "No UserDialog is currently displayed.") \
    X(CurrentUserDialogInaccessible, 10624, "Current UserDialog is inaccessible.") \
    X(GetSetValueThisField, 10625, "Can't get/set the value of this field.") \
    X(OptionalParamArrayParameterMustAs, 10626, "Optional or ParamArray parameter must be As Variant.") \
    X(ParameterRequiresExpression, 10627, "Parameter requires an expression.") \
    X(NoSuchNamedParameter, 10628, "No such named parameter.") \
    X(ParameterAlreadyHasValue, 10629, "Parameter already has a value.") \
    X(ExpectingSpecificObjectType, 10630, "Expecting a specific object type.") \
    X(ExpectingReadWrite, 10631, "Expecting 'Read' or 'Write'.") \
    X(BuiltInInstructionCannotHave, 10900, "The built-in instruction can't have a result.") \
    X(BuiltinFunctionNull, 10901, "Builtin function is null.") \
    X(BuiltinFunctionInstructionNotImplemented, 10902, "Builtin function/instruction is not implemented.")
