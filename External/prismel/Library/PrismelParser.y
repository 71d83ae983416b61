%{
// The Prismel grammar (LALR(1)); the actions build the intermediate shader of the parse state.
// Every IDENTIFIER, STRING and PROPERTYREF text is given back by the action that consumes it
// (or by the destructor when a syntax error discards it).
#include <cstdio>
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace Prismel;

#define YYMALLOC(size) VORNA_MALLOC(kMemShader, size)
#define YYFREE(ptr) VORNA_FREE(kMemShader, ptr)

static int prismellex() { return PrismelLex(); }
static void prismelerror(const char* message) { PrismelError(message); }

namespace
{
ParseState& P() { return GetParseState(); }

EngineString Take(char* text)
{
    EngineString s(text);
    FreeTokenText(text);
    return s;
}

EngineString ToUpper(const EngineString& s)
{
    EngineString r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

FloatProperty ToFloat(const PrismelValue& v)
{
    if (v.nameID == -1)
        return FloatProperty(v.number);
    FastPropertyName name;
    name.index = v.nameID;
    return FloatProperty(name);
}

VectorProperty ToVector(const PrismelColor& c)
{
    if (c.nameID != -1)
    {
        FastPropertyName name;
        name.index = c.nameID;
        return VectorProperty(name);
    }
    VectorProperty v;
    for (int i = 0; i < 4; ++i)
        v.SetComponent(i, ToFloat(c.v[i]));
    return v;
}

PrismelValue PropertyValue(char* text)
{
    PrismelValue v;
    v.number = 0.0f;
    v.nameID = FastPropertyName(text).index;
    FreeTokenText(text);
    return v;
}

void AddTag(char* name, char* value)
{
    const int nameID = TagNameToID(name);
    const int valueID = TagNameToID(value);
    FreeTokenText(name);
    FreeTokenText(value);
    P().tagMap[nameID] = valueID;
}

void AddProperty(char* name, char* description, int type, const float values[4])
{
    PropertyDecl d = P().textureOptions;
    P().textureOptions = PropertyDecl();
    d.name = Take(name);
    d.description = Take(description);
    d.type = type;
    for (int i = 0; i < 4; ++i)
        d.values[i] = values[i];
    P().properties.push_back(d);
}

void BeginTextureProperty()
{
    P().textureOptions = PropertyDecl();
}

SubProgram* Current() { return P().subProgram; }

void AddValueParam(bool matrix, float index, char* name, int count)
{
    EngineString n = Take(name);
    if (SubProgram* sp = Current())
    {
        SubProgram::ValueParam p{ n, int(index), count, P().currentConstantBuffer };
        (matrix ? sp->matrixParams : sp->vectorParams).push_back(p);
    }
}

void AddTextureParam(int index, char* name, int dimension, int sampler)
{
    EngineString n = Take(name);
    if (SubProgram* sp = Current())
        sp->textureParams.push_back(SubProgram::TextureParam{ n, index, dimension, sampler });
}

void EndProgramBlock(char* typeText)
{
    const EngineString type = Take(typeText);
    SubProgramList* list = P().programList;
    P().programList = nullptr;
    static const char* const kTypes[] = { "vp", "fp", "gp", "hp", "dp" };
    int slot = -1;
    for (int i = 0; i < 5; ++i)
        if (type == kTypes[i])
            slot = i + 1;
    if (slot < 0)
    {
        AddParseMessage("Shader program had errors", false);
        VORNA_DELETE(list, kMemShader);
        return;
    }
    if (P().programSlots[slot] != nullptr)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Shader program of type '%s' already exists", type.c_str());
        AddParseMessage(message, false);
        VORNA_DELETE(P().programSlots[slot], kMemShader);
    }
    P().programSlots[slot] = list;
}

void BeginSubProgram(bool tagged, char* tag)
{
    const EngineString t = tagged ? Take(tag) : EngineString();
    P().subProgramSkipped = tagged && IsSubProgramSkipped(P().renderer, t.c_str());
    P().currentConstantBuffer = -1;
    P().subProgram = P().subProgramSkipped ? nullptr : VORNA_NEW(SubProgram, kMemShader)();
}

void EndSubProgram()
{
    if (P().subProgram != nullptr)
        P().programList->programs.push_back(P().subProgram);
    P().subProgram = nullptr;
    P().subProgramSkipped = false;
}
}
%}

%code requires {
#include "External/prismel/Library/PrismelParseState.h"
}

%define api.prefix {prismel}
%define api.token.prefix {TOK_}
%define parse.error simple

%union {
    float number;
    int value;
    char* text;
    unsigned int word;
    PrismelValue val;
    PrismelColor color;
    float vec[4];
}

%destructor { FreeTokenText($$); } <text>

%token <text> STRING IDENTIFIER PROPERTYREF
%token <number> NUMBER
%token PROPERTIES RANGE BIND BINDCHANNELS TAGS LOD_KEYWORD SHADER SUBSHADER CATEGORY FALLBACK
%token DEPENDENCY CUSTOMEDITOR TRUE FALSE SEPARATESPECULAR OFFSET NAME ZWRITE ZTEST ALPHATEST FOG
%token COLORMASK ALPHATOMASK CULL MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS BLEND
%token BLENDOP COLORMATERIAL COLOR LIGHTING PASS GRABPASS USEPASS SETTEXTURE PROGRAM SUBPROGRAM
%token FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER BINDCB SETBUFFER CONSTANTCOLOR COMBINE ONE QUAD
%token DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN MODE DENSITY
%token <value> CULLMODE BLENDFACTOR BLENDOPVALUE TEXDIMENSION COMPAREFUNC COLORMASKBITS COMBINESOURCE
%token <value> TEXGENMODE FOGMODE COLORMATERIALMODE CHANNELTARGET

%type <value> attributes bool source modifier operator
%type <word> combine
%type <val> value
%type <color> color
%type <vec> vector4

%%

shader
    : SHADER STRING
        {
            P().shader->name = $2;
            GetCurrentShaderName() = $2;
            FreeTokenText($2);
        }
      '{' propertiesBlock
        {
            P().shader->properties.swap(P().properties);
            P().properties.clear();
        }
      shaderBody '}'
    ;

propertiesBlock
    : %empty
    | PROPERTIES '{' propertyList '}'
    ;

propertyList
    : %empty { P().properties.clear(); }
    | propertyList attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vector4
        { AddProperty($3, $5, PropertyDecl::kColor, $10); P().properties.back().flags = $2; }
    | propertyList attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector4
        { AddProperty($3, $5, PropertyDecl::kVector, $10); P().properties.back().flags = $2; }
    | propertyList attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector4
        { AddProperty($3, $5, PropertyDecl::kVector, $10); P().properties.back().flags = $2; }
    | propertyList attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            const float v[4] = { $10, 0, 0, 0 };
            AddProperty($3, $5, PropertyDecl::kFloat, v);
            P().properties.back().flags = $2;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            const float v[4] = { $15, $9, $11, 0 };
            AddProperty($3, $5, PropertyDecl::kRange, v);
            P().properties.back().flags = $2;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' TEXDIMENSION ')' '=' STRING
        {
            BeginTextureProperty();
            const float v[4] = { 0, 0, 0, 0 };
            AddProperty($3, $5, PropertyDecl::kTexture, v);
            P().properties.back().flags = $2;
            P().properties.back().dimension = $7;
            P().properties.back().defaultTexture = Take($10);
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' TEXDIMENSION ')' '=' STRING
        { BeginTextureProperty(); }
      '{' textureOptions '}'
        {
            const float v[4] = { 0, 0, 0, 0 };
            AddProperty($3, $5, PropertyDecl::kTexture, v);
            P().properties.back().flags = $2;
            P().properties.back().dimension = $7;
            P().properties.back().defaultTexture = Take($10);
        }
    ;

attributes
    : %empty { $$ = 0; }
    | attributes PROPERTYREF
        {
            $$ = $1 | (TagTextEquals($2, "HideInInspector") ? 1 : 0);
            FreeTokenText($2);
        }
    ;

textureOptions
    : %empty
    | textureOptions TEXDIMENSION
    | textureOptions TEXGEN TEXGENMODE { P().textureOptions.texGenMode = $3; }
    | textureOptions MATRIX PROPERTYREF { P().textureOptions.matrixName = Take($3); }
    | textureOptions LIGHTMAPMODE
    ;

shaderBody
    : %empty
    | shaderBody category
    | shaderBody subShader
    | shaderBody fallback
    | shaderBody customEditor
    ;

category
    : CATEGORY '{' { P().PushScope(); } stateList shaderBody '}' { P().PopScope(); }
    ;

subShader
    : SUBSHADER '{'
        {
            P().PushScope();
            for (PassItem* item : P().passItems)
                VORNA_DELETE(item, kMemShader);
            P().passItems.clear();
        }
      subShaderBody '}'
        {
            IntSubShader* sub = VORNA_NEW(IntSubShader, kMemShader)();
            sub->passes.swap(P().passItems);
            sub->tags = P().Top().tags;
            sub->lod = P().Top().lod;
            P().shader->subShaders.push_back(sub);
            P().PopScope();
        }
    ;

fallback
    : FALLBACK STRING { P().shader->fallbackName = Take($2); }
    | FALLBACK STRING ',' NUMBER { P().shader->fallbackName = Take($2); }
    | FALLBACK FALSE { P().shader->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            EngineString name = Take($2);
            P().shader->dependencies.push_back(std::make_pair(name, Take($4)));
        }
    ;

customEditor
    : CUSTOMEDITOR STRING { P().shader->customEditorName = Take($2); }
    ;

subShaderBody
    : stateList pass
    | subShaderBody stateList pass
    ;

pass
    : PASS '{'
        {
            P().PushScope();
            P().ClearProgramSlots();
            P().texStages.clear();
        }
      stateList textureStages '}'
        {
            PassItem* item = VORNA_NEW(PassItem, kMemShader)();
            item->kind = PassItem::kNormal;
            item->state = P().Top();
            item->texStages.swap(P().texStages);
            for (int i = 0; i < Pass::kProgramSlotCount; ++i)
            {
                item->programs[i] = P().programSlots[i];
                P().programSlots[i] = nullptr;
            }
            P().passItems.push_back(item);
            P().PopScope();
        }
    | GRABPASS '{'
        {
            VORNA_DELETE(P().grabPass, kMemShader);
            P().grabPass = VORNA_NEW(PassItem, kMemShader)();
            P().grabPass->kind = PassItem::kGrab;
        }
      grabPassBody '}'
        {
            P().passItems.push_back(P().grabPass);
            P().grabPass = nullptr;
        }
    | USEPASS STRING
        {
            PassItem* item = VORNA_NEW(PassItem, kMemShader)();
            item->kind = PassItem::kPassReference;
            item->usePassName = Take($2);
            P().passItems.push_back(item);
        }
    ;

grabPassBody
    : %empty
    | grabPassBody TAGS '{' tagList '}'
        {
            for (const auto& tag : P().tagMap)
                P().grabPass->grabTags[tag.first] = tag.second;
        }
    | grabPassBody NAME STRING { P().grabPass->grabName = ToUpper(Take($3)); }
    | grabPassBody STRING { P().grabPass->grabTextureName = Take($2); }
    ;

tagList
    : %empty { P().tagMap.clear(); }
    | tagList IDENTIFIER '=' IDENTIFIER { AddTag($2, $4); }
    | tagList STRING '=' STRING { AddTag($2, $4); }
    ;

stateList
    : %empty
    | stateList command
    ;

bindList
    : BIND STRING ',' CHANNELTARGET
        {
            P().bindings = ShaderChannelBindings();
            CheckChannelBinding($2, $4, P().bindings, *P().errors);
            FreeTokenText($2);
        }
    | bindList BIND STRING ',' CHANNELTARGET
        {
            CheckChannelBinding($3, $5, P().bindings, *P().errors);
            FreeTokenText($3);
        }
    ;

fogList
    : %empty { P().PushScope(); }
    | fogList COLOR color { P().Top().fogColor = ToVector($3); }
    | fogList MODE FOGMODE { P().Top().fogMode = $3; }
    | fogList DENSITY value { P().Top().fogDensity = ToFloat($3); }
    | fogList RANGE value ',' value { P().Top().fogStart = ToFloat($3); P().Top().fogEnd = ToFloat($5); }
    ;

materialList
    : %empty { P().PushScope(); }
    | materialList AMBIENT color { P().Top().ambient = ToVector($3); }
    | materialList DIFFUSE color { P().Top().diffuse = ToVector($3); }
    | materialList SPECULAR color { P().Top().specular = ToVector($3); }
    | materialList EMISSION color { P().Top().emission = ToVector($3); }
    | materialList SHININESS value { P().Top().shininess = ToFloat($3); }
    ;

textureStages
    : %empty
    | textureStages textureStage
    ;

textureStage
    : SETTEXTURE PROPERTYREF
        {
            IntTexStage stage;
            stage.stage.texture.texName = FastPropertyName($2).index;
            FreeTokenText($2);
            P().texStages.push_back(stage);
        }
    | SETTEXTURE PROPERTYREF '{' { P().stage = IntTexStage(); } stageBody '}'
        {
            P().stage.stage.texture.texName = FastPropertyName($2).index;
            FreeTokenText($2);
            P().texStages.push_back(P().stage);
        }
    ;

stageBody
    : %empty
    | stageBody CONSTANTCOLOR color
        {
            P().stage.stage.constantColor = ToVector($3);
            P().stage.hasConstantColor = true;
        }
    | stageBody COMBINE combine
        {
            P().stage.stage.colorCombiner = $3;
            P().stage.stage.alphaCombiner = $3;
        }
    | stageBody COMBINE combine ',' combine
        {
            P().stage.stage.colorCombiner = $3;
            P().stage.stage.alphaCombiner = $5 | 0x00040004u;
        }
    | stageBody MATRIX PROPERTYREF
        {
            P().stage.stage.texture.matrixName = FastPropertyName($3).index;
            FreeTokenText($3);
        }
    ;

subProgramList
    : %empty
        {
            VORNA_DELETE(P().programList, kMemShader);
            P().programList = VORNA_NEW(SubProgramList, kMemShader)();
        }
    | subProgramList SUBPROGRAM STRING '{' { BeginSubProgram(true, $3); } subProgramBody '}'
        { EndSubProgram(); }
    | subProgramList SUBPROGRAM '{' { BeginSubProgram(false, nullptr); } subProgramBody '}'
        { EndSubProgram(); }
    ;

subProgramBody
    : %empty
    | subProgramBody STRING
        {
            EngineString text = Take($2);
            if (Current())
                Current()->text = text;
        }
    | subProgramBody BIND STRING CHANNELTARGET
        {
            // Bound without the pair check; an unknown source name binds nothing.
            if (Current())
                Current()->channels.Bind(ShaderChannelFromName($3), $4);
            FreeTokenText($3);
        }
    | subProgramBody FLOAT NUMBER PROPERTYREF { AddValueParam(false, $3, $4, 1); }
    | subProgramBody VECTOR NUMBER PROPERTYREF { AddValueParam(false, $3, $4, 4); }
    | subProgramBody VECTOR NUMBER PROPERTYREF NUMBER { AddValueParam(false, $3, $4, int($5)); }
    | subProgramBody MATRIX NUMBER PROPERTYREF { AddValueParam(true, $3, $4, 4); }
    | subProgramBody MATRIX NUMBER PROPERTYREF NUMBER { AddValueParam(true, $3, $4, int($5)); }
    | subProgramBody SETTEXTURE NUMBER PROPERTYREF TEXDIMENSION NUMBER
        { AddTextureParam(int($3), $4, $5, int($6)); }
    | subProgramBody SETTEXTURE NUMBER PROPERTYREF TEXDIMENSION
        { AddTextureParam(int($3), $4, $5, int($3)); }
    | subProgramBody SETTEXTURE PROPERTYREF TEXDIMENSION
        {
            const int index = Current() ? int(Current()->textureParams.size()) : 0;
            AddTextureParam(index, $3, $4, index);
        }
    | subProgramBody KEYWORDS '{' { P().keywordList.clear(); } stringList '}'
        {
            if (SubProgram* sp = Current())
            {
                sp->keywords = P().keywordList;
                sp->keywordMask = 0;
                for (const EngineString& k : sp->keywords)
                {
                    const int bit = ShaderKeywords::GetKeywordIndex(k.c_str());
                    if (bit >= 0 && bit < 64)
                        sp->keywordMask |= UInt64(1) << bit;
                }
            }
            P().keywordList.clear();
        }
    | subProgramBody CONSTBUFFER STRING NUMBER
        {
            EngineString name = Take($3);
            if (SubProgram* sp = Current())
            {
                sp->constantBuffers.push_back(SubProgram::ConstantBuffer{ name, int($4) });
                P().currentConstantBuffer = int(sp->constantBuffers.size()) - 1;
            }
        }
    | subProgramBody BINDCB STRING NUMBER
        {
            EngineString name = Take($3);
            if (SubProgram* sp = Current())
                sp->constantBufferBindings.push_back(SubProgram::ConstantBufferBinding{ name, int($4) });
        }
    | subProgramBody SETBUFFER NUMBER PROPERTYREF
        {
            EngineString name = Take($4);
            if (SubProgram* sp = Current())
                sp->bufferParams.push_back(SubProgram::BufferParam{ name, int($3) });
        }
    ;

stringList
    : %empty
    | stringList STRING { P().keywordList.push_back(Take($2)); }
    ;

combine
    : source modifier { $$ = (unsigned($2) << 24) | (unsigned($1) << 16); }
    | source operator source modifier
        { $$ = (unsigned($4) << 24) | (unsigned($1) << 16) | (unsigned($2) << 8) | unsigned($3); }
    | source '*' source modifier
        { $$ = (unsigned($4) << 24) | (unsigned($1) << 16) | (1u << 8) | unsigned($3); }
    | source '*' source '+' source modifier
        { $$ = (unsigned($6) << 24) | (unsigned($1) << 16) | ((0xA0u + unsigned($3)) << 8) | unsigned($5); }
    | source '*' source '+' '-' source modifier
        { $$ = (unsigned($7) << 24) | (unsigned($1) << 16) | ((0xC0u + unsigned($3)) << 8) | unsigned($6); }
    | source '*' source '-' source modifier
        { $$ = (unsigned($6) << 24) | (unsigned($1) << 16) | ((0xE0u + unsigned($3)) << 8) | unsigned($5); }
    ;

source
    : ONE '-' COMBINESOURCE { $$ = $3 + 8; }
    | COMBINESOURCE { $$ = $1; }
    ;

modifier
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

operator
    : '+' { $$ = 2; }
    | '+' '-' { $$ = 3; }
    | '-' { $$ = 4; }
    | DOT3 { $$ = 6; }
    | DOT3RGBA { $$ = 7; }
    | LERP '(' source ')' { $$ = 0x80 + $3; }
    ;

value
    : NUMBER { $$.number = $1; $$.nameID = -1; }
    | PROPERTYREF { $$ = PropertyValue($1); }
    ;

bool
    : TRUE { $$ = 1; }
    | FALSE { $$ = 0; }
    ;

color
    : '(' value ',' value ',' value ',' value ')'
        { $$.v[0] = $2; $$.v[1] = $4; $$.v[2] = $6; $$.v[3] = $8; $$.nameID = -1; }
    | '(' value ',' value ',' value ')'
        { $$.v[0] = $2; $$.v[1] = $4; $$.v[2] = $6; $$.v[3].number = 1.0f; $$.v[3].nameID = -1; $$.nameID = -1; }
    | PROPERTYREF
        {
            $$.nameID = FastPropertyName($1).index;
            FreeTokenText($1);
            for (int i = 0; i < 4; ++i)
            {
                $$.v[i].number = 0.0f;
                $$.v[i].nameID = -1;
            }
        }
    ;

vector4
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$[0] = $2; $$[1] = $4; $$[2] = $6; $$[3] = $8; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$[0] = $2; $$[1] = $4; $$[2] = $6; $$[3] = 1.0f; }
    ;

command
    : LOD_KEYWORD NUMBER { P().Top().lod = int($2); }
    | NAME STRING { P().Top().name = ToUpper(Take($2)); }
    | TAGS '{' tagList '}'
        {
            for (const auto& tag : P().tagMap)
                P().Top().tags.insert(tag); // an inherited or earlier value stays
        }
    | BINDCHANNELS '{' bindList '}'
        {
            for (int s = 0; s < ShaderChannelBindings::kSlotCount; ++s)
                if (P().bindings.GetSourceChannel(s) >= 0)
                    P().Top().channels.Bind(P().bindings.GetSourceChannel(s), s);
        }
    | MATERIAL '{' materialList '}'
        {
            StateBlock list = P().Top();
            P().PopScope();
            P().Top().ambient = list.ambient;
            P().Top().diffuse = list.diffuse;
            P().Top().specular = list.specular;
            P().Top().emission = list.emission;
            P().Top().shininess = list.shininess;
        }
    | FOG '{' fogList '}'
        {
            StateBlock list = P().Top();
            P().PopScope();
            P().Top().fogColor = list.fogColor;
            P().Top().fogMode = list.fogMode;
            P().Top().fogDensity = list.fogDensity;
            P().Top().fogStart = list.fogStart;
            P().Top().fogEnd = list.fogEnd;
        }
    | COLOR color { P().Top().color = ToVector($2); }
    | LIGHTING bool { P().Top().lighting = $2 != 0; }
    | ALPHATOMASK bool { P().Top().alphaToMask = $2 != 0; }
    | ZWRITE bool { P().Top().zWrite = $2 != 0; }
    | SEPARATESPECULAR bool { P().Top().separateSpecular = $2 != 0; }
    | ZTEST COMPAREFUNC { P().Top().zTest = $2; }
    | ZTEST FALSE { P().Top().zTest = 0; }
    | COLORMATERIAL COLORMATERIALMODE { P().Top().colorMaterial = $2; }
    | COLORMASK COLORMASKBITS { P().Top().colorMask = $2; }
    | COLORMASK FALSE { P().Top().colorMask = 0; }
    | ALPHATEST COMPAREFUNC value { P().Top().alphaTest = $2; P().Top().alphaRef = ToFloat($3); }
    | ALPHATEST FALSE { P().Top().alphaTest = 0; }
    | CULL CULLMODE { P().Top().cull = $2; }
    | CULL FALSE { P().Top().cull = 0; }
    | BLEND BLENDFACTOR BLENDFACTOR
        {
            StateBlock& t = P().Top();
            t.srcBlend = t.srcBlendAlpha = $2;
            t.dstBlend = t.dstBlendAlpha = $3;
        }
    | BLEND BLENDFACTOR BLENDFACTOR ',' BLENDFACTOR BLENDFACTOR
        {
            StateBlock& t = P().Top();
            t.srcBlend = $2;
            t.dstBlend = $3;
            t.srcBlendAlpha = $5;
            t.dstBlendAlpha = $6;
        }
    | BLEND FALSE
        {
            StateBlock& t = P().Top();
            t.srcBlend = t.srcBlendAlpha = 1;
            t.dstBlend = t.dstBlendAlpha = 0;
        }
    | BLENDOP BLENDOPVALUE { P().Top().blendOp = P().Top().blendOpAlpha = $2; }
    | BLENDOP BLENDOPVALUE ',' BLENDOPVALUE { P().Top().blendOp = $2; P().Top().blendOpAlpha = $4; }
    | OFFSET NUMBER ',' NUMBER { P().Top().offsetFactor = $2; P().Top().offsetUnits = $4; }
    | PROGRAM STRING '{' subProgramList '}' { EndProgramBlock($2); }
    ;

%%

int PrismelParse()
{
    GetParseState().parseError = false;
    const int result = prismelparse();
    // A scanner error ends the token stream, which the grammar may accept as the end.
    return result == 0 && GetParseState().parseError ? 1 : result;
}
