#pragma once
// Registers the small tool windows with the dynamic form service.

class DynFormService;

void RegisterToolForms(DynFormService& forms);
