// Effects of the character and its attachments.
// Matrices are row-vector: "M * v" below is the row-vector product v * M.
// Lighting happens in view space; g_vLight is the light's position there (the eye).

[parameters]
float4x4 g_mWorldView
float4x4 g_mWorldViewProjection
float4x4 g_mViewInv
texture2d g_txScene
texturecube g_txEnvMap
float4 g_vLight 0 0 0 1
float4 g_vLightColor 1 1 1 1
float4 Diffuse 1 1 1 1
float4 Specular 0 0 0 1
float Power 32
float4 MaterialSpecular 0 0 0 0
float4 MaterialEmissive 0 0 0 0
float MaterialPower 0

[common]
const float kAmbient = 0.35;
// The material's lighting at a vertex, as what it does to a base colour: base * scale + add.
// Emitted light, ambient and one diffuse light at the eye scale the base; a highlight in the
// material's specular colour adds to it. The vertex stage lights and the triangle interpolates:
// figures are drawn so small that a triangle covers a pixel or two, where this looks as lighting
// each pixel does, and the fragment stage is left a multiply and an add.
void Light(vec3 viewPosition, vec3 viewNormal, out vec3 scale, out vec3 add) {
    vec3 n = normalize(viewNormal);
    vec3 toLight = normalize(g_vLight.xyz - viewPosition);
    vec3 toEye = normalize(-viewPosition);
    float lambert = max(dot(n, toLight), 0.0);
    float shininess = max(MaterialPower, 1.0);
    float highlight = pow(max(dot(n, normalize(toLight + toEye)), 0.0), shininess);
    vec3 light = g_vLightColor.rgb * 0.5;
    scale = Diffuse.rgb * (kAmbient + lambert * light);
    add = MaterialEmissive.rgb + MaterialSpecular.rgb * highlight * light * 0.5;
}

[vertex RenderScene]
out vec3 litScale;
out vec3 litAdd;
out vec2 texCoord;
void main() {
    vec3 viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    Light(viewPosition, (g_mWorldView * vec4(inNormal, 0.0)).xyz, litScale, litAdd);
    texCoord = inTexCoord;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderScene]
in vec3 litScale;
in vec3 litAdd;
in vec2 texCoord;
// A textured material (an attachment's texture, or the skin on the character's own layout).
void main() {
    vec4 texel = texture(g_txScene, texCoord);
    outColor = vec4(texel.rgb * litScale + litAdd, texel.a * Diffuse.a);
}

[vertex RenderSceneNoTex]
out vec3 litColor;
void main() {
    vec3 scale, add;
    Light((g_mWorldView * vec4(inPosition, 1.0)).xyz, (g_mWorldView * vec4(inNormal, 0.0)).xyz,
          scale, add);
    litColor = scale + add;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderSceneNoTex]
in vec3 litColor;
void main() {
    outColor = vec4(litColor, Diffuse.a);
}

[vertex RenderSceneCharColor]
out vec3 litScale;
out vec3 litAdd;
out vec2 texCoord;
void main() {
    vec3 viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    Light(viewPosition, (g_mWorldView * vec4(inNormal, 0.0)).xyz, litScale, litAdd);
    texCoord = inTexCoord;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderSceneCharColor]
in vec3 litScale;
in vec3 litAdd;
in vec2 texCoord;
// The character's own colours: its materials with their own texture (white without one), lit
// exactly as a skin is, so a skin painted like the own texture looks the same.
void main() {
    vec4 texel = texture(g_txScene, texCoord);
    outColor = vec4(texel.rgb * litScale + litAdd, texel.a * Diffuse.a);
}
