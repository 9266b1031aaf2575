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
// The material's lighting on a base colour: emitted light, ambient and one diffuse light at
// the eye, and a highlight in the material's specular colour.
vec3 Lit(vec3 base, vec3 viewPosition, vec3 viewNormal) {
    vec3 n = normalize(viewNormal);
    vec3 toLight = normalize(g_vLight.xyz - viewPosition);
    vec3 toEye = normalize(-viewPosition);
    float lambert = max(dot(n, toLight), 0.0);
    float shininess = max(MaterialPower, 1.0);
    float highlight = pow(max(dot(n, normalize(toLight + toEye)), 0.0), shininess);
    vec3 light = g_vLightColor.rgb * 0.5;
    return MaterialEmissive.rgb + base * (kAmbient + lambert * light) +
           MaterialSpecular.rgb * highlight * light * 0.5;
}

[vertex RenderScene]
out vec3 viewPosition;
out vec3 viewNormal;
out vec2 texCoord;
void main() {
    viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (g_mWorldView * vec4(inNormal, 0.0)).xyz;
    texCoord = inTexCoord;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderScene]
in vec3 viewPosition;
in vec3 viewNormal;
in vec2 texCoord;
// A textured material (an attachment's texture, or the skin on the character's own layout).
void main() {
    vec4 texel = texture(g_txScene, texCoord);
    outColor = vec4(Lit(texel.rgb * Diffuse.rgb, viewPosition, viewNormal), texel.a * Diffuse.a);
}

[vertex RenderSceneNoTex]
out vec3 viewPosition;
out vec3 viewNormal;
void main() {
    viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (g_mWorldView * vec4(inNormal, 0.0)).xyz;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderSceneNoTex]
in vec3 viewPosition;
in vec3 viewNormal;
void main() {
    outColor = vec4(Lit(Diffuse.rgb, viewPosition, viewNormal), Diffuse.a);
}

[vertex RenderSceneCharColor]
out vec3 viewPosition;
out vec3 viewNormal;
out vec2 texCoord;
void main() {
    viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (g_mWorldView * vec4(inNormal, 0.0)).xyz;
    texCoord = inTexCoord;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderSceneCharColor]
in vec3 viewPosition;
in vec3 viewNormal;
in vec2 texCoord;
// The character's own colours: its materials with their own texture (white without one), lit
// exactly as a skin is, so a skin painted like the own texture looks the same.
void main() {
    vec4 texel = texture(g_txScene, texCoord);
    outColor = vec4(Lit(texel.rgb * Diffuse.rgb, viewPosition, viewNormal), texel.a * Diffuse.a);
}
